/*
 * Gives every QComboBox an accessibility interface whose name is its accessible name or label
 * text, falling back to the shown value, and whose value is that shown text. It has two children,
 * the popup list and, when editable, the line edit, and one action that opens or closes the popup.
 * factory() builds a ComboInterface only for objects reported under the class name QComboBox.
 * install() registers that factory with QAccessible once per process; later calls return at once.
 */
#include "accessiblecombobox.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>

namespace {

class ComboInterface : public QAccessibleWidget
{
public:
    explicit ComboInterface(QComboBox *combo)
        : QAccessibleWidget(combo, QAccessible::ComboBox)
    {
    }

    // The cast rests on factory() building this interface only for widgets reported as QComboBox.
    QComboBox *combo() const { return static_cast<QComboBox *>(object()); }

    QString text(QAccessible::Text t) const override
    {
        switch (t) {
        case QAccessible::Name: {
            // The widget's accessible name, else its label's text.
            const QString name = QAccessibleWidget::text(t);
            // With neither an accessible name nor a label, the name falls back to the shown value,
            // so the box is never announced without a name while it shows text.
            return name.isEmpty() ? value() : name;
        }
        case QAccessible::Value:
            return value();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = combo()->isEditable();
        s.expandable = true;
        // Read at each call, so the state follows the popup as it opens and closes.
        s.expanded = combo()->view()->isVisible();
        return s;
    }

    // The list of items, and the edit field of an editable box.
    int childCount() const override { return combo()->lineEdit() ? 2 : 1; }
    // Index 0 is always the list view; index 1 exists only while there is a line edit, matching
    // childCount().
    QAccessibleInterface *child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(combo()->view());
        if (index == 1 && combo()->lineEdit())
            return QAccessible::queryAccessibleInterface(combo()->lineEdit());
        return nullptr;
    }
    // Mirrors child(): null or any object other than the view or line edit gives -1.
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        if (!child)
            return -1;
        if (child->object() == combo()->view())
            return 0;
        if (combo()->lineEdit() && child->object() == combo()->lineEdit())
            return 1;
        return -1;
    }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    // Both action names toggle the popup: hidden if visible, shown otherwise; any other name does
    // nothing.
    void doAction(const QString &action) override
    {
        if (action == showMenuAction() || action == pressAction()) {
            if (combo()->view()->isVisible())
                combo()->hidePopup();
            else
                combo()->showPopup();
        }
    }

private:
    // An editable box reports the typed text, which can differ from the current item's text.
    QString value() const { return combo()->lineEdit() ? combo()->lineEdit()->text() : combo()->currentText(); }
};

QAccessibleInterface *factory(const QString &className, QObject *object)
{
    // isWidgetType() is checked before the static_cast, so a non-widget object reported as
    // QComboBox gets no interface.
    if (className == QLatin1String("QComboBox") && object && object->isWidgetType())
        return new ComboInterface(static_cast<QComboBox *>(object));
    return nullptr;
}

} // namespace

void AccessibleComboBox::install()
{
    // Function-local flag, so a second install() does not register the factory again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Factories installed last are asked first, so this one wins over Qt's.
    QAccessible::installFactory(factory);
}

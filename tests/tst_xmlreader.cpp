// The XML reader on small documents: what it reads (the tree of element
// names and texts) and what it refuses as not well-formed. The verdicts
// are those of XML 1.0 with namespaces; characters that XML does not allow
// are refused wherever they stand, even where QXmlStreamReader is laxer.

#include "xmlelement.h"

#include <QtTest>

namespace {

// The tree as one line: name, then "text" of an element without children,
// or (child,child) of one with children.
QString summary(const XmlElement &e)
{
    // Builds the line recursively. An element a with text "1" gives a"1", and a with children b
    // (text "1") and c gives a(b"1",c).
    QString out = e.name;
    if (e.children.empty()) {
        // The text of an element with children is never printed, and an empty text adds no quotes.
        if (!e.text.isEmpty())
            out += QLatin1Char('"') + e.text + QLatin1Char('"');
        return out;
    }
    out += QLatin1Char('(');
    // Children keep their document order; a comma goes only between them.
    for (size_t i = 0; i < e.children.size(); ++i) {
        if (i > 0)
            out += QLatin1Char(',');
        out += summary(e.children[i]);
    }
    return out + QLatin1Char(')');
}

} // namespace

class TestXmlReader : public QObject
{
    Q_OBJECT

private slots:
    void documents_data();
    void documents();
    void streamedChildren_data();
    void streamedChildren();
};

// Each row pairs the raw bytes given to parseXml with the expected summary of the root.
void TestXmlReader::documents_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QString>("tree"); // empty: refused

    // The refusal marker that documents() tests with isEmpty().
    const QString refused;
    // What is read.
    QTest::newRow("empty element") << QByteArray("<a/>") << QStringLiteral("a");
    QTest::newRow("text") << QByteArray("<a>x y</a>") << QStringLiteral("a\"x y\"");
    // A lone CR and a CR LF pair each become one LF: "1\r2\r\r\n3\n" reads as 1, LF, 2, LF, LF, 3,
    // LF.
    QTest::newRow("line breaks read as LF") << QByteArray("<a>1\r2\r\r\n3\n</a>") << QStringLiteral("a\"1\n2\n\n3\n\"");
    // Line-break rules do not touch references: &#13; stays CR. &#x1F600; lies outside the BMP, so
    // it becomes two UTF-16 units in the QString.
    QTest::newRow("character references") << QByteArray("<a>&#13;&#10;&#9;&#x41;&#228;&#x1F600;</a>")
                                          << QStringLiteral("a\"\r\n\tA\u00e4\U0001F600\"");
    QTest::newRow("predefined entities") << QByteArray("<a>&lt;&gt;&amp;&quot;&apos;</a>") << QStringLiteral("a\"<>&\"'\"");
    // Markup characters inside CDATA are plain text, CR LF still becomes LF, and "]]]]>" is the
    // text "]]" followed by the closing "]]>".
    QTest::newRow("CDATA") << QByteArray("<a><![CDATA[<&>\r\n]]]]></a>") << QStringLiteral("a\"<&>\n]]\"");
    // The literal is split before "e" because a hex escape would otherwise take the hex digit e
    // into itself.
    QTest::newRow("UTF-8 text and name") << QByteArray("<Gr\xc3\xb6\xc3\x9f" "e>\xc3\xa4\xe2\x82\xac</Gr\xc3\xb6\xc3\x9f" "e>")
                                         << QStringLiteral("Gr\u00f6\u00dfe\"\u00e4\u20ac\"");
    // Only at the very start of the document is U+FEFF a byte-order mark; here it is kept as text.
    QTest::newRow("U+FEFF at the start of a text") << QByteArray("<a>\xef\xbb\xbfx</a>") << QStringLiteral("a\"\ufeffx\"");
    // Element a has children, so its texts t, u and v are dropped, while b, which has none, keeps
    // "1".
    QTest::newRow("mixed content keeps no text") << QByteArray("<a>t<b>1</b>u<c/>v</a>") << QStringLiteral("a(b\"1\",c)");
    // The comment is removed and the spaces on both sides stay, so two spaces remain.
    QTest::newRow("comment inside text") << QByteArray("<a>x <!-- c --> y</a>") << QStringLiteral("a\"x  y\"");
    // Without a following ">", "]]" is ordinary text; compare the refused "]]>" row.
    QTest::newRow("a lone ] is text") << QByteArray("<a>]]</a>") << QStringLiteral("a\"]]\"");
    // Mark, declaration with all three settings in order and single quotes, comments and
    // instructions before and after the root, and trailing CR LF blanks.
    QTest::newRow("declaration, byte-order mark, prolog and epilog")
        << QByteArray("\xef\xbb\xbf<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes' ?>\r\n<!-- c --><?pi x?><a/><!--d--><?p?> \r\n")
        << QStringLiteral("a");
    // Only the target xml, in any case, is reserved; a longer name starting with xml is an
    // ordinary instruction.
    QTest::newRow("instruction that only starts like the declaration") << QByteArray("<?xml-stylesheet href=\"s\"?><a/>") << QStringLiteral("a");
    // Inside a quoted default value in the internal subset, ">" must not end the declaration.
    QTest::newRow("document types without entities") << QByteArray("<!DOCTYPE a><!DOCTYPE a [<!ELEMENT a ANY><!ATTLIST a x CDATA \">\">]><a/>")
                                                     << QStringLiteral("a");
    // The summary shows no attributes; this row only checks that quoting styles, references in
    // values and the predeclared xml prefix are accepted.
    QTest::newRow("attributes") << QByteArray("<a x=\"1\"  y='&lt;2&gt;' xml:lang=\"de\"/>") << QStringLiteral("a");
    // The length is given because the data contains zero bytes: a mark plus eight two-byte units
    // is 18 bytes.
    QTest::newRow("UTF-16 with its mark") << QByteArray("\xff\xfe<\0a\0>\0\xe4\0<\0/\0a\0>\0", 18) << QStringLiteral("a\"\u00e4\"");
    // Names are reduced to their local part. q:x and p:x lie in different namespaces, so they are
    // not a repeated attribute.
    QTest::newRow("namespaces give the local name") << QByteArray("<p:a xmlns:p=\"u\"><p:b xmlns:q=\"v\" q:x=\"1\" p:x=\"2\"/></p:a>")
                                                    << QStringLiteral("a(b)");
    // Blanks are allowed before ">", but not after "</" nor between "/" and ">", as the refused
    // rows show.
    QTest::newRow("space before the end of a tag") << QByteArray("<a >x</a >") << QStringLiteral("a\"x\"");

    // What is refused.
    for (const char *broken : {"", " ", "<", "<a", "<a>", "<a></b>", "<a/><b/>", "x<a/>", "<a/>x", "<a>x</ a>", "<a/ >", "<1a/>"})
        QTest::addRow("not a document: %s", broken) << QByteArray(broken) << refused;
    // Only version 1.0 is read.
    QTest::newRow("XML 1.1") << QByteArray("<?xml version=\"1.1\"?><a/>") << refused;
    // standalone must come after encoding.
    QTest::newRow("declaration out of order") << QByteArray("<?xml version=\"1.0\" standalone=\"yes\" encoding=\"UTF-8\"?><a/>") << refused;
    // The declaration is allowed only at the very start.
    QTest::newRow("declaration inside") << QByteArray("<a><?xml version=\"1.0\"?></a>") << refused;
    QTest::newRow("]]> in text") << QByteArray("<a>]]></a>") << refused;
    QTest::newRow("-- in a comment") << QByteArray("<a><!-- a -- b --></a>") << refused;
    // "--->" contains "--" before the closing ">", so the comment is refused.
    QTest::newRow("comment ending in -") << QByteArray("<!-- a ---><a/>") << refused;
    QTest::newRow("unclosed CDATA") << QByteArray("<a><![CDATA[x</a>") << refused;
    // A literal U+0001 is not an XML 1.0 character.
    QTest::newRow("control character") << QByteArray("<a>\x01</a>") << refused;
    QTest::newRow("reference to NUL") << QByteArray("<a>&#0;</a>") << refused;
    QTest::newRow("reference to U+FFFE") << QByteArray("<a>&#xFFFE;</a>") << refused;
    QTest::newRow("reference beyond Unicode") << QByteArray("<a>&#x110000;</a>") << refused;
    QTest::newRow("U+FFFF as UTF-8") << QByteArray("<a>\xef\xbf\xbf</a>") << refused;
    // The three bytes encode a surrogate, which UTF-8 may not carry.
    QTest::newRow("surrogate as UTF-8") << QByteArray("<a>\xed\xa0\x80</a>") << refused;
    // A two-byte sequence for a value that fits in one byte.
    QTest::newRow("overlong UTF-8") << QByteArray("<a>\xc0\xaf</a>") << refused;
    // The lead byte of a two-byte sequence is followed by "<" instead of a continuation byte.
    QTest::newRow("cut UTF-8") << QByteArray("<a>\xc3</a>") << refused;
    // Only the five predefined entities are known here.
    QTest::newRow("undeclared entity") << QByteArray("<a>&bogus;</a>") << refused;
    QTest::newRow("reference without ;") << QByteArray("<a>&amp</a>") << refused;
    QTest::newRow("attribute twice") << QByteArray("<a x=\"1\" x=\"2\"/>") << refused;
    // Both prefixes are bound to "u", so p:x and q:x are the same expanded name.
    QTest::newRow("attribute twice in one namespace") << QByteArray("<a xmlns:p=\"u\" xmlns:q=\"u\" p:x=\"1\" q:x=\"2\"/>") << refused;
    QTest::newRow("attributes without blank") << QByteArray("<a x=\"1\"y=\"2\"/>") << refused;
    QTest::newRow("< in an attribute") << QByteArray("<a x=\"<\"/>") << refused;
    QTest::newRow("undeclared prefix") << QByteArray("<p:a/>") << refused;
    QTest::newRow("two colons") << QByteArray("<a:b:c xmlns:a=\"u\"/>") << refused;
    // Under XML 1.0 namespaces, a prefix cannot be bound to the empty string.
    QTest::newRow("empty namespace") << QByteArray("<p:a xmlns:p=\"\"/>") << refused;
    QTest::newRow("xml bound elsewhere") << QByteArray("<a xmlns:xml=\"u\"/>") << refused;
    // The binding of p on b does not reach its sibling c.
    QTest::newRow("prefix out of scope") << QByteArray("<a><p:b xmlns:p=\"u\"/><p:c/></a>") << refused;
    // The parameter entity is never declared in the internal subset.
    QTest::newRow("parameter entity without outside file") << QByteArray("<!DOCTYPE a [%pe;]><a/>") << refused;
    // Instruction targets matching xml in any case are reserved, at any place in the document.
    QTest::newRow("instruction named xml") << QByteArray("<a/><?XML x?>") << refused;
    // Only the first U+FEFF is the byte-order mark; a second one is text
    // before the document element.
    QTest::newRow("second byte-order mark") << QByteArray("\xef\xbb\xbf\xef\xbb\xbf<a/>") << refused;
    // Twelve bytes: two marks and four two-byte units.
    QTest::newRow("second byte-order mark in UTF-16") << QByteArray("\xff\xfe\xff\xfe<\0a\0/\0>\0", 12) << refused;

    // A byte-order mark and a declared encoding must name one encoding.
    auto utf16le = [](const char *latin1) {
        // Writes the mark, then each Latin-1 byte followed by a zero byte, so "<a" becomes the
        // mark, '<', 0, 'a', 0; the loop stops at the terminating NUL.
        QByteArray out("\xff\xfe");
        for (const char *c = latin1; *c; ++c)
            out.append(*c).append('\0');
        return out;
    };
    auto declared = [](const char *encoding) {
        // Every accepted row built with this summarizes to a"x".
        return QByteArray("<?xml version=\"1.0\" encoding=\"") + encoding + "\"?><a>x</a>";
    };
    const QString read = QStringLiteral("a\"x\"");
    const QByteArray utf8Mark("\xef\xbb\xbf");
    // Encoding names are compared without case, and "utf8" counts as UTF-8.
    QTest::newRow("UTF-8 mark, declared utf8") << utf8Mark + declared("utf8") << read;
    // A plain "UTF-16" fits a little-endian mark.
    QTest::newRow("UTF-16 mark, declared UTF-16") << utf16le(declared("UTF-16")) << read;
    QTest::newRow("UTF-16LE mark, declared utf-16le") << utf16le(declared("utf-16le")) << read;
    // With a UTF-8 mark, any other name is refused, even ASCII-compatible ones and UTF-16.
    for (const char *other : {"UTF-6", "ISO-8859-1", "US-ASCII", "UTF-16"})
        QTest::addRow("UTF-8 mark, declared %s", other) << utf8Mark + declared(other) << refused;
    // With a UTF-16LE mark, UTF-8 and the big-endian name are refused.
    for (const char *other : {"UTF-6", "UTF-8", "ISO-8859-1", "UTF-16BE"})
        QTest::addRow("UTF-16LE mark, declared %s", other) << utf16le(declared(other)) << refused;
}

void TestXmlReader::documents()
{
    QFETCH(QByteArray, document);
    QFETCH(QString, tree);
    XmlElement root;
    const bool read = parseXml(document, &root);
    if (tree.isEmpty()) {
        // The message appears only when the check fails, that is, when a refused document was
        // read; it then shows what was read.
        QVERIFY2(!read, qPrintable(summary(root)));
        return;
    }
    QVERIFY(read);
    QCOMPARE(summary(root), tree);
}

// path names elements below the document element, and handedOver lists, in order, the summaries of
// the children passed to the callback.
void TestXmlReader::streamedChildren_data()
{
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<QStringList>("path");
    QTest::addColumn<QStringList>("handedOver");
    QTest::addColumn<QString>("tree"); // empty: refused

    const QStringList none;
    // Only the first a under r and the first l in it match. Its children x and y are handed over
    // and removed, leaving that l empty, while the second l and the second a keep theirs.
    QTest::newRow("first element of its name at each step")
        << QByteArray("<r><a><l><x>1</x><y/></l><l><z/></l></a><a><l><w/></l></a></r>") << QStringList{"a", "l"}
        << QStringList{"x\"1\"", "y"} << QStringLiteral("r(a(l,l(z)),a(l(w)))");
    // With an empty path the document element's own children are handed over, leaving r alone.
    QTest::newRow("the document element's children") << QByteArray("<r><a/><b>1</b></r>") << QStringList() << QStringList{"a", "b\"1\""}
                                                     << QStringLiteral("r");
    // Nothing matches, so nothing is handed over and the tree stays whole.
    QTest::newRow("path not in the document") << QByteArray("<r><b><l/></b></r>") << QStringList{"a", "l"} << none << QStringLiteral("r(b(l))");
    // l has a child, so its texts t, u and v (the CDATA included) are not kept, and after the
    // hand-over l is left with no text at all.
    QTest::newRow("text around the children is not kept")
        << QByteArray("<r><l>t<x/>u<![CDATA[v]]></l></r>") << QStringList{"l"} << QStringList{"x"} << QStringLiteral("r(l)");
    // l has no children, so nothing is handed over and its text, blanks included, stays.
    QTest::newRow("an element without children keeps its text")
        << QByteArray("<r><l> t </l></r>") << QStringList{"l"} << none << QStringLiteral("r(l\" t \")");
    // The inner l is not taken as a further path step; it is handed over with its subtree.
    QTest::newRow("a child of the path's name is handed over whole")
        << QByteArray("<r><l><l><x/></l></l></r>") << QStringList{"l"} << QStringList{"l(x)"} << QStringLiteral("r(l)");
    // The children go out before the unclosed z makes the document refused, so a callback cannot
    // assume the document will be accepted.
    QTest::newRow("a document refused after its children")
        << QByteArray("<r><l><x/><y/></l><z></r>") << QStringList{"l"} << QStringList{"x", "y"} << QString();
}

void TestXmlReader::streamedChildren()
{
    QFETCH(QByteArray, document);
    QFETCH(QStringList, path);
    QFETCH(QStringList, handedOver);
    QFETCH(QString, tree);
    QStringList seen;
    // seen is captured by reference and filled during parseXml, in document order.
    const XmlChildStream stream{path, [&](XmlElement &child) { seen << summary(child); }};
    XmlElement root;
    const bool read = parseXml(document, &root, nullptr, stream);
    QCOMPARE(seen, handedOver);
    // The tree of a refused document is not compared.
    QCOMPARE(read, !tree.isEmpty());
    if (read)
        QCOMPARE(summary(root), tree);
}

QTEST_GUILESS_MAIN(TestXmlReader)
#include "tst_xmlreader.moc"

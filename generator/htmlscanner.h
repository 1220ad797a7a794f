#pragma once

#include <QString>
#include <QStringView>

// Reads HTML as a browser's tokenizer does, as far as the page generator
// needs it: where a character stands (element content, a tag, a quoted
// attribute value, a comment, a script, a style sheet) and where each tag,
// comment and raw-text element ends. Quotes in tags, the short comments
// "<!-->" and "<!--->", "--!>", the raw-text elements and the escaped
// states of scripts ("<!--" and "<script" inside a script) are followed.
// Elements are taken as HTML elements, not as SVG or MathML.
class HtmlScanner
{
public:
    // Where the next character stands.
    enum class Place {
        Text,            // element content: tags and character references count
        EscapableRawText, // content of title and textarea: only references and the end tag count
        RawText,         // content of xmp, iframe, noembed, noframes, noscript, plaintext: nothing is decoded
        Style,           // content of a style element
        Script,          // content of a script element
        Comment,         // a comment, a bogus comment or a declaration
        Tag,             // inside a tag, outside a quoted attribute value
        DoubleQuoted,    // a double-quoted attribute value
        SingleQuoted,    // a single-quoted attribute value
    };

    Place place() const;
    // Reads the character at i of s, with the few after it that decide what
    // it is ("</script" is read at once); returns the index after them.
    qsizetype read(QStringView s, qsizetype i);
    // In element content, outside every tag, comment and raw-text element.
    bool inText() const { return m_state == State::Data; }
    // Inside the content of a raw-text element (a script or style included);
    // its name in lower case.
    bool inRawElement() const;
    const QString &rawElement() const { return m_rawName; }
    // The tokenizer's state as a number below 32; two scanners in the same
    // state read on alike, except in a tag whose name they read apart.
    int state() const { return int(m_state); }

    // The index just after the tag, comment or element that starts with the
    // "<" at i (an element whose content is raw text ends after its end
    // tag); -1 when s ends before it does. i must stand in element content.
    static qsizetype constructEnd(QStringView s, qsizetype i);
    // Whether the "<" at i opens a tag, an end tag, a comment or a declaration.
    static bool opensConstruct(QStringView s, qsizetype i);

private:
    enum class State {
        Data,
        RcData,
        RawText,
        ScriptData,
        ScriptEscaped,
        ScriptEscapedDash,
        ScriptEscapedDashDash,
        ScriptDoubleEscaped,
        ScriptDoubleEscapedDash,
        ScriptDoubleEscapedDashDash,
        Plaintext,
        TagName,
        BeforeAttributeName,
        AttributeName,
        AfterAttributeName,
        BeforeAttributeValue,
        AttributeValueDoubleQuoted,
        AttributeValueSingleQuoted,
        AttributeValueUnquoted,
        AfterAttributeValueQuoted,
        SelfClosingStartTag,
        CommentStart,
        CommentStartDash,
        Comment,
        CommentEndDash,
        CommentEnd,
        CommentEndBang,
        BogusComment,
    };

    // The tag that was just read to its ">".
    void endOfTag();
    // Whether s continues at i with "</" name and a character that ends a
    // tag name; the index after the name then.
    static qsizetype endTagOf(QStringView s, qsizetype i, QStringView name);

    State m_state = State::Data;
    // The name of the tag being read, in lower case.
    QString m_tagName;
    bool m_endTag = false;
    // The raw-text element whose content is being read.
    QString m_rawName;
};

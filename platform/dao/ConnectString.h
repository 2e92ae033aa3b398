// Connect strings of the form "ODBC;DSN=name;UID=user;PWD=secret" (and ";DATABASE=path" of a linked
// table): read with brace quoting, written with values that carry ";" or braces quoted in braces,
// and masked for anything shown or logged.
#pragma once

#include <QPair>
#include <QString>
#include <QVector>

namespace dao {

class ConnectString {
public:
    ConnectString() = default;
    explicit ConnectString(const QString& text);

    // The leading word without "=" ("ODBC"), empty when there is none.
    const QString& prefix() const { return prefix_; }
    void setPrefix(const QString& prefix) { prefix_ = prefix; }
    bool isOdbc() const { return prefix_.compare(QStringLiteral("ODBC"), Qt::CaseInsensitive) == 0; }

    bool contains(const QString& key) const { return indexOf(key) >= 0; }
    // The value of a key (braces removed), empty when missing; keys compare without case.
    QString value(const QString& key) const;
    // Sets a key's value, replacing the first of the same name or appending.
    void set(const QString& key, const QString& value);
    void remove(const QString& key);
    const QVector<QPair<QString, QString>>& attributes() const { return attributes_; }

    // "ODBC;K=V;..." with the prefix, and the attribute part alone as a driver manager takes it.
    QString toString() const;
    QString attributesText() const;
    // The same with every password replaced by "***".
    QString masked() const;

    // A value as it may stand after "=": in braces (inner "}" doubled) when it carries ";", braces
    // or blanks at either end, else as it is.
    static QString quoteValue(const QString& value);
    // Appends ";KEY=value" to a connect text with the value quoted.
    static QString appendAttribute(const QString& text, const QString& key, const QString& value);
    // Any text with the values of PWD and PASSWORD replaced by "***": the one masking of every
    // connect text or message that is logged or shown. Keys in any case, with blanks or tabs around
    // the "=", and braced or quoted values; whatever the reader takes for a password is covered.
    static QString mask(const QString& text);
    // True when the text begins with "ODBC" (without regard to case).
    static bool isOdbcText(const QString& text) { return text.trimmed().startsWith(QStringLiteral("ODBC"), Qt::CaseInsensitive); }

private:
    int indexOf(const QString& key) const;

    QString prefix_;
    QVector<QPair<QString, QString>> attributes_;
};

}  // namespace dao

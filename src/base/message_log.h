#pragma once

#include <QObject>
#include <QString>

namespace kl::base {

// The dashboard's message log: newest line first, capped so that updating the view stays
// cheap however long the program runs. The dashboard window shows `text()` and follows
// `changed`.
class MessageLog final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MessageLog)

public:
    static constexpr qsizetype MaxCharacters = 5000;

    MessageLog() = default;

    const QString& text() const { return m_text; }
    // Puts `line` and CRLF at the top and keeps the first MaxCharacters characters.
    void prepend(const QString& line);
    void clear();

signals:
    void changed(const QString& text);

private:
    QString m_text;
};

} // namespace kl::base

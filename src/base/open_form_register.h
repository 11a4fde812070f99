#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>

namespace kl::base {

// The stack of open window names ("frmMaintenance", "frmProgress", ...), oldest first. Each
// window pushes its own name when it is initialised and pops once when it unloads; the main
// window shows the stack as a column of labels, label i giving the caption of entry i - 1 in
// the user's words ("Settings"), never the window's name.
class OpenFormRegister final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OpenFormRegister)

public:
    // Entries the empty register has room for; a full one grows by GrowthStep more.
    static constexpr qint32 InitialEntries = 17;
    static constexpr qint32 GrowthStep = 10;

    OpenFormRegister();

    // Empties the register at start. Labels already created stay with the main window.
    void reset();

    // Pushes `name` and asks for `caption`, the window's own, to be shown on label
    // OpenFormCount(). `window` is the window itself, which the main window closes to go back
    // to a window below it (null for one that is never closed so).
    void subFormLoaded(const QString& name, const QString& caption, QObject* window = nullptr);
    // Pops one entry, whatever name it holds, and hides its label; an empty register stays
    // empty (and the hidden template label 0 is "hidden" again).
    void subFormUnloaded();

    qint32 OpenFormCount() const { return m_count; }
    // The whole table, free entries included: popped entries keep their old names.
    const QStringList& OpenFormRegisterTable() const { return m_table; }
    // The window of open entry `entry` (from 0); null when it gave none or is gone.
    QObject* window(qint32 entry) const { return m_windows.value(entry); }

signals:
    void labelShown(qint32 labelIndex, const QString& caption);
    void labelHidden(qint32 labelIndex);

private:
    QStringList m_table;
    QList<QPointer<QObject>> m_windows;
    qint32 m_count = 0;
};

} // namespace kl::base

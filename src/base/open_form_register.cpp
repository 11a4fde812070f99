#include "base/open_form_register.h"

namespace kl::base {

OpenFormRegister::OpenFormRegister() {
    reset();
}

void OpenFormRegister::reset() {
    m_count = 0;
    m_table = QStringList(InitialEntries);
    m_windows.clear();
}

void OpenFormRegister::subFormLoaded(const QString& name, const QString& caption, QObject* window) {
    if (m_count >= m_table.size())
        m_table.resize(m_count + GrowthStep + 1);
    m_table[m_count] = name;
    m_windows.resize(m_count);
    m_windows.append(window);
    ++m_count;
    emit labelShown(m_count, caption);
}

// The entry is gone by the time its label is hidden, so the labels left show the register as
// it now is.
void OpenFormRegister::subFormUnloaded() {
    const qint32 top = m_count;
    if (m_count >= 1)
        --m_count;
    emit labelHidden(top);
}

} // namespace kl::base

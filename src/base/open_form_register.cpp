#include "base/open_form_register.h"

namespace kl::base {

OpenFormRegister::OpenFormRegister() {
    reset();
}

void OpenFormRegister::reset() {
    m_count = 0;
    m_table = QStringList(InitialEntries);
}

void OpenFormRegister::subFormLoaded(const QString& name, const QString& caption) {
    if (m_count >= m_table.size())
        m_table.resize(m_count + GrowthStep + 1);
    m_table[m_count] = name;
    ++m_count;
    emit labelShown(m_count, caption);
}

void OpenFormRegister::subFormUnloaded() {
    emit labelHidden(m_count);
    if (m_count >= 1)
        --m_count;
}

} // namespace kl::base

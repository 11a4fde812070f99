#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace kl::test {

// One environment variable as it was when the object was made, put back when it goes: set to
// its old value again, or unset if it was unset. The two-argument form also sets it now.
class ScopedEnvironmentVariable {
public:
    explicit ScopedEnvironmentVariable(const char* name)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_previous(qgetenv(name)) {}
    ScopedEnvironmentVariable(const char* name, const QByteArray& value)
        : ScopedEnvironmentVariable(name) {
        qputenv(name, value);
    }
    ~ScopedEnvironmentVariable() {
        if (m_wasSet)
            qputenv(m_name, m_previous);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironmentVariable(const ScopedEnvironmentVariable&) = delete;
    ScopedEnvironmentVariable& operator=(const ScopedEnvironmentVariable&) = delete;

private:
    const char* m_name;
    bool m_wasSet;
    QByteArray m_previous;
};

} // namespace kl::test

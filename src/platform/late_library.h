#pragma once

#include <dlfcn.h>

#include <QByteArray>
#include <QString>

namespace kl::platform {

// A shared library loaded the first time a part of the program needs it, not when the program
// starts, and its entry points. Each failure names the library and what it lacks.
class LateLibrary {
public:
    // Loads the library by its run-time name (such as "libcurl.so.4"); `name` is how failures
    // call it.
    bool open(const QByteArray& file, const QString& name, QString& failure) {
        m_name = name;
        m_handle = ::dlopen(file.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle)
            failure = QStringLiteral("%1 could not be loaded: %2")
                          .arg(name, QString::fromLocal8Bit(::dlerror()));
        return m_handle != nullptr;
    }

    // The entry point `symbol` as `function`; false, with the reason in `failure`, when the
    // library has none.
    template <typename Function>
    bool resolve(const char* symbol, Function& function, QString& failure) const {
        function = reinterpret_cast<Function>(::dlsym(m_handle, symbol));
        if (!function)
            failure = QStringLiteral("%1 has no %2").arg(m_name, QLatin1String(symbol));
        return function != nullptr;
    }

private:
    void* m_handle = nullptr;
    QString m_name;
};

} // namespace kl::platform

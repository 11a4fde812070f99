#pragma once

#include <exception>
#include <functional>

#include <QString>

class QEvent;
class QObject;

namespace kl::platform {

// What becomes of an exception that no handler caught on its way out of an event's handler (a
// click, a timer tick, a tool's button): while a reporting is in place it takes the failure's
// text and the event loop goes on, instead of the program ending. One at a time.
class UncaughtFailureReporting {
public:
    explicit UncaughtFailureReporting(std::function<void(const QString& failure)> report);
    ~UncaughtFailureReporting();
    UncaughtFailureReporting(const UncaughtFailureReporting&) = delete;
    UncaughtFailureReporting& operator=(const UncaughtFailureReporting&) = delete;
};

// Hands the exception being handled to the reporting in place; false when none is, and the
// exception must go on.
bool reportUncaughtFailure(const std::exception_ptr& failure);

// The program's application object (QCoreApplication or QApplication): every event's delivery
// passes the exceptions its handler let out to the reporting in place.
template <typename Base> class ReportingApplication final : public Base {
public:
    using Base::Base;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return Base::notify(receiver, event);
        } catch (...) {
            if (!reportUncaughtFailure(std::current_exception()))
                throw;
            return false;
        }
    }
};

} // namespace kl::platform

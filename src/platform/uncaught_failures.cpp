/*
 * Keeps one process-wide reporter, which an UncaughtFailureReporting object sets for its lifetime;
 * reportUncaughtFailure rethrows the exception to get its what() text and hands that text to the
 * reporter, or returns false when none is set.
 */
#include "platform/uncaught_failures.h"

namespace kl::platform {

namespace {

std::function<void(const QString&)>& reporter() {
    static std::function<void(const QString&)> report;
    return report;
}

QString textOf(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    } catch (...) {
        // Exceptions not derived from std::exception still produce a line of text.
        return QStringLiteral("a failure that says nothing of itself");
    }
}

} // namespace

UncaughtFailureReporting::UncaughtFailureReporting(std::function<void(const QString&)> report) {
    reporter() = std::move(report);
}

UncaughtFailureReporting::~UncaughtFailureReporting() {
    // Clears whatever reporter is set, even one that a later object installed.
    reporter() = nullptr;
}

bool reportUncaughtFailure(const std::exception_ptr& failure) {
    if (!reporter())
        return false;
    reporter()(textOf(failure));
    return true;
}

} // namespace kl::platform

#pragma once

#include <QtGlobal>

// The run-time error numbers that reports carry, so that a report reads the same whichever
// subsystem raised it.
namespace kl::base::ErrorNumber {
constexpr qint64 InvalidArgument = 5;
constexpr qint64 Overflow = 6;
constexpr qint64 SubscriptOutOfRange = 9;
constexpr qint64 TypeMismatch = 13;
constexpr qint64 FileNotFound = 53;
constexpr qint64 PermissionDenied = 70;
constexpr qint64 PathFileAccess = 75;
constexpr qint64 PathNotFound = 76;
constexpr qint64 InvalidPropertyValue = 380;
// A web request that brought no usable answer: no connection, a time-out, an error status.
constexpr qint64 WebRequestFailed = 35750;
} // namespace kl::base::ErrorNumber

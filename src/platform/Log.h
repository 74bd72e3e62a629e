#pragma once
// Logging categories "com.quivane.dorvik.<Category>" and redaction of private arguments.
#include <QLoggingCategory>
#include <QString>

#include <exception>

namespace dorvik::log {

// The category for one service ("ProjectRegistry", "rotation", …); created once, kept for the process.
const QLoggingCategory& category(const char* name);

// The full category name for a service name.
QString categoryName(const QString& name);

// What a private argument (a path, a user's text) prints as in the log.
inline QString privateArg(const QString& /*value*/) { return QStringLiteral("<private>"); }

// Why something failed, fit to print in the open and inside a sentence (no closing full stop): a file error's reason
// without its paths, a repeated JSON key without the key (a key may be a path), any other error's own text.
QString reasonOf(const std::exception& error);

}  // namespace dorvik::log

#define DORVIK_LOG_INFO(cat) qCInfo(::dorvik::log::category(cat))
#define DORVIK_LOG_WARNING(cat) qCWarning(::dorvik::log::category(cat))
#define DORVIK_LOG_ERROR(cat) qCCritical(::dorvik::log::category(cat))
#define DORVIK_LOG_DEBUG(cat) qCDebug(::dorvik::log::category(cat))

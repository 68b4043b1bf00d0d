// The one exception type of the media layer. The application's error report recognises it and
// shows it with a warning icon (encoder errors are warnings to the user, not program faults).
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

namespace quarn {

class FFmpegException : public std::runtime_error {
public:
    explicit FFmpegException(const std::string& message) : std::runtime_error(message) {}
    explicit FFmpegException(const QString& message)
        : std::runtime_error(message.toUtf8().toStdString()) {}
    explicit FFmpegException(const char* message) : std::runtime_error(message) {}

    QString text() const { return QString::fromUtf8(what()); }
};

} // namespace quarn

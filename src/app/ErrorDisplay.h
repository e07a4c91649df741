// The application's default error display: every exception that ends a
// command is shown here and the program goes on. The box is a critical
// message box with one OK button, titled with the application's title, and
// shows the message with a "." added when its last character sorts after ".".
#pragma once

#include <QString>

#include <exception>
#include <functional>

class QWidget;

namespace zarvo {

// The text that the box shows for an exception's message.
QString ErrorBoxText(const QString& message);

// The message of an exception, decoded for a person.
QString ExceptionMessage(std::exception_ptr error);

// Shows the error box for the exception.
void ShowException(QWidget* parent, std::exception_ptr error) noexcept;

// Tests replace the box to watch what it would show; an empty function puts
// the message box back.
using TErrorDisplay = std::function<void(QWidget* parent, const QString& title, const QString& text)>;
void SetErrorDisplay(TErrorDisplay display);

} // namespace zarvo

// Questions the window asks before it replaces a file or drops typed text.
// Every question has a safe answer, Cancel, which is the default button and
// what Esc gives, so a hasty Enter never destroys anything. Tests replace the
// box to answer without a person.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace zarvo {

enum class TAnswer { Yes, No, Cancel };

struct TQuestion {
    QString text;
    QString informative; // a second, smaller paragraph; may be empty
    QString yes;         // the button that goes ahead
    QString no;          // a third button between the two; empty for none
};

// Asks in a warning box titled with the application's title.
TAnswer Ask(QWidget* parent, const TQuestion& question);

using TAsker = std::function<TAnswer(QWidget* parent, const TQuestion& question)>;
// An empty function puts the message box back.
void SetAsker(TAsker asker);

} // namespace zarvo

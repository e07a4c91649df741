/*
 * Ask hands each question to the asker a test has set, or else builds a warning box from the
 * TQuestion. The answer is read from which button was clicked, so any close that is neither Yes
 * nor No gives Cancel.
 */
#include "app/Questions.h"

#include "app/Dialogs.h"
#include "platform/Application.h"

#include <QMessageBox>
#include <QPushButton>

namespace zarvo {

namespace {

TAsker& Asker()
{
    // Empty until SetAsker is called; an empty function tests false in Ask, which then shows the
    // box.
    static TAsker asker;
    return asker;
}

// Each button answers to Alt and its first letter.
QString WithMnemonic(const QString& text)
{
    return QStringLiteral("&") + text;
}

TAnswer AskInBox(QWidget* parent, const TQuestion& question)
{
    QMessageBox box(QMessageBox::Warning, QString::fromStdString(Application.Title), question.text,
                    QMessageBox::NoButton, parent);
    if (!question.informative.isEmpty())
        box.setInformativeText(question.informative);
    QPushButton* yes = box.addButton(WithMnemonic(question.yes), QMessageBox::AcceptRole);
    QPushButton* no =
        question.no.isEmpty() ? nullptr : box.addButton(WithMnemonic(question.no), QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(WithMnemonic(QStringLiteral("Anuluj")), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    FitDialogOnScreen(box, parent);
    box.exec();
    if (box.clickedButton() == yes)
        return TAnswer::Yes;
    // The null check matters: a box closed without a click has no clicked button, which would
    // otherwise equal the absent No button and answer No.
    if (no && box.clickedButton() == no)
        return TAnswer::No;
    return TAnswer::Cancel;
}

} // namespace

TAnswer Ask(QWidget* parent, const TQuestion& question)
{
    return Asker() ? Asker()(parent, question) : AskInBox(parent, question);
}

void SetAsker(TAsker asker)
{
    Asker() = std::move(asker);
}

} // namespace zarvo

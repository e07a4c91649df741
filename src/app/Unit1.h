// The program's one window and the packer behind its two commands.
//
// TPaker packs the bytes put into its source stream into a packed file, and
// unpacks a packed file into a string list, always in memory with the
// component's stream mode. TForm1 is the main window: a toolbar with the pack
// ("Spakuj") and unpack ("Rozpakuj") commands over a text area that shows the
// text last packed or unpacked. TextList holds the same lines as the text area.
#pragma once

#include "app/Dialogs.h"
#include "component/LZRW1.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

#include <QIcon>
#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QPlainTextEdit;
class QToolBar;
class QToolButton;
class QAction;
class QLabel;

namespace zarvo {

class TPaker : public Tlzrw1 {
public:
    TPaker(TComponent* AOwner, const std::string& PackedName);
    ~TPaker() override;

    // Packs FSrcStream from its first byte and saves the packed stream to the
    // file FPackedName, written beside it and renamed into place.
    void Pack();
    // Loads the packed file FPackedName and replaces the lines of `List` with
    // the unpacked text. On failure `List` is left as it was.
    void Unpack(TStringList& List);

    std::string FPackedName;
    std::unique_ptr<TMemoryStream> FSrcStream; // the caller writes the text to pack here
    std::unique_ptr<TMemoryStream> FDstStream;
};

// The toolbar's pictures: 16 by 16, 0 for packing, 1 for unpacking.
class TImageList {
public:
    TImageList();
    int Count() const noexcept { return static_cast<int>(FImages.size()); }
    const QIcon& Image(int index) const { return FImages.at(static_cast<std::size_t>(index)); }
    QSize ImageSize() const noexcept { return {16, 16}; }

private:
    std::vector<QIcon> FImages;
};

class TForm1 : public QMainWindow {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    QToolBar* ToolBar1 = nullptr;
    QToolButton* ToolButton1 = nullptr;
    std::unique_ptr<TFileDialog> OpenDialog1;
    std::unique_ptr<TImageList> ImageList1;
    QToolButton* ToolButton3 = nullptr;
    std::unique_ptr<TFileDialog> SaveDialog1; // kept with the form; no command uses it
    QPlainTextEdit* Memo1 = nullptr;

    // Event handlers. The two commands raise on failure; they run through
    // RunCommand when chosen, which shows the error and keeps them apart.
    void FormCreate();
    void FormClose();
    void ToolButton1Click();
    void ToolButton3Click();

    // Unpacks the named file as the unpack command does after its dialog;
    // used for a file named on the command line.
    void UnpackFile(const std::string& name);

    // Runs a command unless one is running already: the commands are disabled
    // meanwhile, any error is shown in the error box, and a close asked for
    // meanwhile happens when the command has ended. False when refused.
    bool RunCommand(void (TForm1::*handler)());
    bool RunCommand(const std::function<void()>& command);

    bool Busy() const noexcept { return FBusy; }
    QString StatusText() const;
    QAction* PackAction() const noexcept { return FPackAction; }
    QAction* UnpackAction() const noexcept { return FUnpackAction; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void CreateToolBar();
    void CreateTextArea();
    void UpdateActions();
    void SetUpDialog(const char* filter, const char* defaultExt);
    void ShowLines(const TStringList& lines);
    void ShowStatus(const QString& text);

    QLabel* FStatusLabel = nullptr;
    QAction* FPackAction = nullptr;
    QAction* FUnpackAction = nullptr;
    bool FBusy = false;
    bool FCloseWanted = false;
    bool FClosed = false;
    bool FSized = false;
};

// The main window, created at start-up.
extern TForm1* Form1;
// The lines shown in the text area; exists from FormCreate to FormClose.
extern TStringList* TextList;

// The window's caption and the site named in it.
inline constexpr const char* MainCaption = "ZarvoPaker     www.zarvopaker.example   luty 2007";

} // namespace zarvo

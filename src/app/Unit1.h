// The program's one window and the packer behind its two commands.
//
// TPaker packs the bytes put into its source stream into a packed file, and
// unpacks a packed file into a string list, always in memory with the
// component's stream mode. TForm1 is the main window: a toolbar with the pack
// ("Spakuj") and unpack ("Rozpakuj") commands over a text area that shows the
// text last packed or unpacked. TextList holds the same lines as the text area.
// Beside the two commands the window saves the text shown ("Zapisz jako…"),
// takes files dropped on it, answers the keys Ctrl+P, Ctrl+R (or Ctrl+O),
// Ctrl+S, Ctrl+Q and F1 (the About box), and refuses texts above
// MaxShownTextSize. It never replaces a file or drops typed text without
// asking, packs only files that are text, unpacks to a file on request
// ("Rozpakuj do pliku…"), and shows progress with a way to cancel (Esc)
// for work that takes longer than a moment.
#pragma once

#include "app/Dialogs.h"
#include "app/Display.h"
#include "component/LZRW1.h"
#include "platform/StringList.h"
#include "platform/Streams.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QElapsedTimer>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QMimeData;
class QPlainTextEdit;
class QUrl;
class QToolBar;
class QToolButton;
class QAction;
class QLabel;
class QMenu;
class QProgressBar;

namespace zarvo {

class TElidedLabel;

class TPaker : public Tlzrw1 {
public:
    TPaker(TComponent* AOwner, const std::string& PackedName);
    ~TPaker() override;

    // Packs FSrcStream from its first byte and saves the packed stream to the
    // file FPackedName, written beside it and renamed into place; `mode` gives
    // the new file's permission bits as WriteWholeFile takes them.
    void Pack(int mode = -1);
    // Loads the packed file FPackedName and replaces the lines of `List` with
    // the unpacked text. `check`, when given, sees the text first and may
    // refuse it by raising. On failure `List` is left as it was.
    void Unpack(TStringList& List, const std::function<void(std::string_view text)>& check = {});

    std::string FPackedName;
    std::unique_ptr<TMemoryStream> FSrcStream; // the caller writes the text to pack here
    std::unique_ptr<TMemoryStream> FDstStream;
};

// The toolbar's pictures: 16 by 16, 0 for packing, 1 for unpacking. Each is
// drawn at 32 pixels too, for screens that scale by 2.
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
    std::unique_ptr<TFileDialog> SaveDialog1; // "Zapisz jako…"
    QPlainTextEdit* Memo1 = nullptr;

    // Event handlers. The two commands raise on failure; they run through
    // RunCommand when chosen, which shows the error and keeps them apart.
    void FormCreate();
    void FormClose();
    void ToolButton1Click();
    void ToolButton3Click();
    // Saves the lines shown, each ended by CR LF, in the character set they
    // are shown in, to a file chosen with SaveDialog1.
    void SaveAsClick();
    // "Rozpakuj do pliku…": a .ZarvoPak file chosen with OpenDialog1 is
    // unpacked to a file chosen with SaveDialog1, byte for byte, as the
    // command-line tool unpacks; the text area is left as it is.
    void UnpackToFileClick();
    // The About box, "O programie".
    void AboutClick();

    // Packs and unpacks the named file as the two commands do after their
    // dialog; used for a file named on the command line or dropped.
    void PackFile(const std::string& name);
    void UnpackFile(const std::string& name);
    void UnpackFileTo(const std::string& packed, const std::string& target);
    // A .ZarvoPak file is unpacked, any other packed.
    void OpenFile(const std::string& name);

    // Files dropped on the window: a .ZarvoPak file is unpacked, any other
    // file packed; of several, the first is taken. Refused while a command
    // runs. The command runs once the drop has been answered.
    bool AcceptsDrop(const QMimeData* data) const;
    bool DropFiles(const QList<QUrl>& urls);

    // Runs a command unless one is running already: the commands are disabled
    // meanwhile, any error is shown in the error box, and a close asked for
    // meanwhile cancels the command and happens when it has ended. False
    // when refused.
    bool RunCommand(void (TForm1::*handler)());
    bool RunCommand(const std::function<void()>& command);

    bool Busy() const noexcept { return FBusy; }
    QString StatusText() const;
    QString NoteText() const;
    // The file the text area shows (empty for none).
    const std::string& ShownFile() const noexcept { return FShownSource; }
    QAction* PackAction() const noexcept { return FPackAction; }
    QAction* UnpackAction() const noexcept { return FUnpackAction; }
    QAction* UnpackToFileAction() const noexcept { return FUnpackToFileAction; }
    QAction* SaveAction() const noexcept { return FSaveAction; }
    QAction* CloseAction() const noexcept { return FCloseAction; }
    QAction* AboutAction() const noexcept { return FAboutAction; }
    QAction* CancelAction() const noexcept { return FCancelAction; }
    QMenu* RecentMenu() const noexcept { return FRecentMenu; }
    QProgressBar* ProgressBar() const noexcept { return FProgress; }
    QToolButton* CancelButton() const noexcept { return FCancelButton; }

    // Where a window wanting `wanted` lies within `area`: moved in so it fits,
    // and made smaller where it is larger.
    static QRect FitToArea(const QRect& wanted, const QRect& area);

    // Work that runs longer than this shows the progress bar.
    static constexpr int ProgressDelayMs = 400;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateToolBar();
    void CreateMenus();
    void CreateTextArea();
    void CreateStatusBar();
    void UpdateActions();
    void UpdateTitle();
    void UpdateRecentMenu();
    void SetUpDialog(const char* filter, const char* defaultExt);
    void ShowLines(const TStringList& lines, const std::string& source);
    void ClearShown();
    void ConnectDocument();
    void ShowStatus(const QString& text);
    void SetBrokenLines(std::int64_t count);
    void FitOnScreen();
    void RefitForFrame();
    std::string TextToSave() const;
    int SavedFileMode() const;
    bool HandleDragEvent(QEvent* event);
    // The questions: true to go on.
    bool MayReplace(const std::string& name, const QString& replacement);
    bool MayDiscardEdits();
    // Saves the text shown to a file the user picks; false when cancelled.
    bool SaveText();
    // Progress of the running command: `done` of `total` within the share
    // of the whole that SetPhase gave. Raises TCancelled once a cancel was
    // asked for.
    void SetPhase(int from, int to);
    void Progress(std::int64_t done, std::int64_t total);

    TElidedLabel* FStatusLabel = nullptr;
    QLabel* FNoteLabel = nullptr;
    QProgressBar* FProgress = nullptr;
    QToolButton* FCancelButton = nullptr;
    QMenu* FRecentMenu = nullptr;
    QAction* FPackAction = nullptr;
    QAction* FUnpackAction = nullptr;
    QAction* FUnpackToFileAction = nullptr;
    QAction* FSaveAction = nullptr;
    QAction* FCloseAction = nullptr;
    QAction* FAboutAction = nullptr;
    QAction* FCancelAction = nullptr;
    // The text area shows TextList's lines in this character set; read from
    // FShownSource (empty when nothing was read).
    TTextEncoding FShownEncoding = TTextEncoding::Utf8;
    std::string FShownSource;
    // The file the running command works on, named when it fails.
    std::string FCommandFile;
    bool FListShown = false; // the text area holds TextList's lines, unedited
    bool FShowing = false;   // the text area is being filled
    bool FReadOnlyView = false;
    bool FDropPending = false;
    bool FBusy = false;
    bool FCancelWanted = false;
    bool FCloseWanted = false;
    bool FClosed = false;
    bool FSized = false;
    QSize FFittedFrame{-1, -1};
    QElapsedTimer FShownAt;
    QElapsedTimer FWork;
    int FPhaseFrom = 0;
    int FPhaseTo = 1000;
};

// The main window, created at start-up.
extern TForm1* Form1;
// The lines shown in the text area; exists from FormCreate to FormClose.
extern TStringList* TextList;

// The window's caption and the site named in it.
inline constexpr const char* MainCaption = "ZarvoPaker     www.zarvopaker.example   luty 2007";
inline constexpr const char* MakerSite = "www.zarvopaker.example";

} // namespace zarvo

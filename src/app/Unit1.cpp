#include "app/Unit1.h"

#include "app/Display.h"
#include "app/ErrorDisplay.h"
#include "platform/Files.h"

#include <QAction>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <exception>

namespace zarvo {

TForm1* Form1 = nullptr;
TStringList* TextList = nullptr;

// ---------------------------------------------------------------- TPaker

TPaker::TPaker(TComponent* AOwner, const std::string& PackedName)
    : Tlzrw1(AOwner), FPackedName(PackedName), FSrcStream(std::make_unique<TMemoryStream>()),
      FDstStream(std::make_unique<TMemoryStream>())
{
}

TPaker::~TPaker()
{
    // Released here, source first, while the component part that points at
    // both still stands; the members would otherwise go later and in the
    // other order. Kept so on purpose.
    FSrcStream.reset();
    FDstStream.reset();
}

void TPaker::Pack()
{
    FSrcStream->SetPosition(0);
    SetUseStream(true);
    FInStream = FSrcStream.get();
    FOutStream = FDstStream.get();
    Compress();
    FDstStream->SetPosition(0);
    FDstStream->SaveToFile(FPackedName);
}

void TPaker::Unpack(TStringList& List)
{
    FSrcStream->LoadFromFile(FPackedName);
    FSrcStream->SetPosition(0);
    SetUseStream(true);
    FInStream = FSrcStream.get();
    FOutStream = FDstStream.get();
    Decompress();
    FDstStream->SetPosition(0);
    List.LoadFromStream(*FDstStream);
}

// ------------------------------------------------------------ TImageList

TImageList::TImageList()
{
    FImages.emplace_back(QStringLiteral(":/icons/pack.png"));
    FImages.emplace_back(QStringLiteral(":/icons/unpack.png"));
}

// ------------------------------------------------------------------ TForm1

namespace {

// Shows a packer's progress captions in the status bar while it works. The
// packer has no window of its own, so its captions would otherwise go unseen.
class TProgressView : public IPanelView {
public:
    TProgressView(QLabel* label, QString prefix) : FLabel(label), FPrefix(std::move(prefix)) {}

    void CaptionChanged(const std::string& caption) override
    {
        FLabel->setText(FPrefix + DisplayText(caption));
    }
    void VisibleChanged(bool) override {}
    void RepaintNow() override { FLabel->repaint(); }

private:
    QLabel* FLabel;
    QString FPrefix;
};

// Detaches the view however the command ends.
class TViewAttachment {
public:
    TViewAttachment(TCustomPanel& panel, IPanelView& view) : FPanel(panel) { FPanel.SetView(&view); }
    ~TViewAttachment() { FPanel.SetView(nullptr); }
    TViewAttachment(const TViewAttachment&) = delete;
    TViewAttachment& operator=(const TViewAttachment&) = delete;

private:
    TCustomPanel& FPanel;
};

QString Quoted(const std::string& fileName)
{
    return QStringLiteral("„%1”").arg(QFileInfo(FromFileName(fileName)).fileName());
}

// The packed size as a share of the text's, as the component counts it.
QString Ratio(long long packed, long long text)
{
    if (text <= 0)
        return QString();
    return QStringLiteral(", stopień kompresji %1%").arg(packed * 100 / text);
}

constexpr int FormLeft = 268;
constexpr int FormTop = 186;
constexpr int FormWidth = 578;  // outer size, frame included
constexpr int FormHeight = 322;
constexpr int ToolBarHeight = 29;
constexpr int ButtonWidth = 23;
constexpr int ButtonHeight = 25;

} // namespace

TForm1::TForm1(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(MainCaption));
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/zarvopaker-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    // The form's font, as near as the system has it.
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    setFont(font);
    // No toolbar menu: the toolbar's caption is never shown.
    setContextMenuPolicy(Qt::NoContextMenu);

    OpenDialog1 = std::make_unique<TFileDialog>(TFileDialog::TKind::Open, this);
    OpenDialog1->DefaultExt = "*.ZarvoPak";
    OpenDialog1->Filter = "Pliki pakera Zarvo|*.ZarvoPak";
    ImageList1 = std::make_unique<TImageList>();
    SaveDialog1 = std::make_unique<TFileDialog>(TFileDialog::TKind::Save, this);
    SaveDialog1->DefaultExt = ".txt";
    SaveDialog1->Filter = "Plik tekstowy|*.txt";

    CreateToolBar();
    CreateTextArea();
    FStatusLabel = new QLabel(this);
    FStatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    statusBar()->addWidget(FStatusLabel, 1);

    move(FormLeft, FormTop);
    resize(FormWidth, FormHeight);

    if (!Form1)
        Form1 = this;
    FormCreate();
}

TForm1::~TForm1()
{
    if (!FClosed)
        FormClose();
    if (Form1 == this)
        Form1 = nullptr;
}

void TForm1::CreateToolBar()
{
    ToolBar1 = new QToolBar(QStringLiteral("ToolBar1"), this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(ImageList1->ImageSize());
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ToolBar1->setFixedHeight(ToolBarHeight);
    ToolBar1->setContentsMargins(0, 0, 0, 0);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    auto addButton = [this](QAction*& action, int image, const char* hint, const char* name) {
        action = new QAction(ImageList1->Image(image), QString::fromUtf8(hint), this);
        action->setToolTip(QString::fromUtf8(hint));
        ToolBar1->addAction(action);
        auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action));
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoRaise(true); // flat
        button->setFixedSize(ButtonWidth, ButtonHeight);
        return button;
    };
    ToolButton1 = addButton(FPackAction, 0, "Spakuj", "ToolButton1");
    ToolButton3 = addButton(FUnpackAction, 1, "Rozpakuj", "ToolButton3");
    connect(FPackAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::ToolButton1Click); });
    connect(FUnpackAction, &QAction::triggered, this, [this] { RunCommand(&TForm1::ToolButton3Click); });
}

void TForm1::CreateTextArea()
{
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // With a horizontal scroll bar long lines stay whole and scroll.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setCentralWidget(Memo1);
}

void TForm1::FormCreate()
{
    delete TextList;
    TextList = new TStringList;
}

void TForm1::FormClose()
{
    delete TextList;
    TextList = nullptr;
    FClosed = true;
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // The text area and TextList stay until the running command has ended;
    // RunCommand closes the window then.
    if (FBusy) {
        FCloseWanted = true;
        event->ignore();
        return;
    }
    if (!FClosed)
        FormClose();
    event->accept();
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (FSized)
        return;
    FSized = true;
    // The outer size counts the frame, which the window system tells only
    // once the window is shown.
    QTimer::singleShot(0, this, [this] {
        const QSize frame = frameGeometry().size() - size();
        if (frame.width() > 0 || frame.height() > 0)
            resize(QSize(FormWidth, FormHeight) - frame);
    });
}

void TForm1::UpdateActions()
{
    const bool idle = !FBusy && !FClosed;
    FPackAction->setEnabled(idle);
    FUnpackAction->setEnabled(idle);
}

bool TForm1::RunCommand(void (TForm1::*handler)())
{
    return RunCommand([this, handler] { (this->*handler)(); });
}

bool TForm1::RunCommand(const std::function<void()>& command)
{
    if (FBusy || FClosed)
        return false;
    FBusy = true;
    UpdateActions();
    std::exception_ptr error;
    try {
        command();
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        ShowStatus(QStringLiteral("Błąd: ") + ErrorBoxText(ExceptionMessage(error)));
        ShowException(this, error);
    }
    FBusy = false;
    UpdateActions();
    if (FCloseWanted) {
        FCloseWanted = false;
        close();
    }
    return true;
}

void TForm1::SetUpDialog(const char* filter, const char* defaultExt)
{
    OpenDialog1->InitialDir = ProgramDirectory();
    OpenDialog1->Filter = filter;
    OpenDialog1->DefaultExt = defaultExt;
}

void TForm1::ShowLines(const TStringList& lines)
{
    Memo1->setPlainText(DisplayLines(lines).join(QChar(u'\n')));
}

void TForm1::ShowStatus(const QString& text)
{
    FStatusLabel->setText(text);
}

QString TForm1::StatusText() const
{
    return FStatusLabel->text();
}

void TForm1::ToolButton1Click()
{
    SetUpDialog("Pliki tekstowe|*.txt", ".ZarvoPak");
    if (!OpenDialog1->Execute())
        return;
    const std::string chosen = OpenDialog1->FileName;

    // The file is read twice on purpose: once for the text area, and once
    // into TextList, whose lines saved with CR LF are the packed bytes that
    // packed files and their readers rely on.
    Memo1->clear();
    {
        TStringList shown;
        shown.LoadFromFile(chosen);
        ShowLines(shown);
    }
    TextList->Clear();
    TextList->LoadFromFile(chosen);

    const std::string packedName = ChangeFileExt(chosen, OpenDialog1->DefaultExt);
    TPaker paker(nullptr, packedName);
    TProgressView progress(FStatusLabel, QStringLiteral("Pakowanie %1: ").arg(Quoted(chosen)));
    TViewAttachment attached(paker, progress);
    TextList->SaveToStream(*paker.FSrcStream);
    paker.Pack();

    const long long textSize = paker.FSrcStream->Size();
    const long long packedSize = paker.FDstStream->Size();
    ShowStatus(QStringLiteral("Spakowano %1 do %2: %3 → %4%5, %6.")
                   .arg(Quoted(chosen), Quoted(packedName), BytesText(textSize), BytesText(packedSize),
                        Ratio(packedSize, textSize), LinesText(TextList->Count())));
}

void TForm1::ToolButton3Click()
{
    SetUpDialog("Pliki pakera Zarvo|*.ZarvoPak", ".txt");
    if (!OpenDialog1->Execute())
        return;
    UnpackFile(OpenDialog1->FileName);
}

void TForm1::UnpackFile(const std::string& name)
{
    TPaker paker(nullptr, name);
    TProgressView progress(FStatusLabel, QStringLiteral("Rozpakowywanie %1: ").arg(Quoted(name)));
    TViewAttachment attached(paker, progress);
    TextList->Clear();
    paker.Unpack(*TextList);
    Memo1->clear();
    ShowLines(*TextList);

    const long long packedSize = paker.FSrcStream->Size();
    const long long textSize = paker.FDstStream->Size();
    ShowStatus(QStringLiteral("Rozpakowano %1: %2 → %3%4, %5.")
                   .arg(Quoted(name), BytesText(packedSize), BytesText(textSize), Ratio(packedSize, textSize),
                        LinesText(TextList->Count())));
}

} // namespace zarvo

// The main window driven as a person would, headless: the dialog answers from
// a script, the error box is recorded, and both commands run through the
// toolbar actions.
#include "GuiSupport.h"

#include "app/Display.h"
#include "app/Unit1.h"
#include "platform/Files.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <deque>
#include <memory>
#include <optional>

using namespace zarvo;
using namespace zarvo::gui;

namespace {

// What the dialog was set to when a command showed it.
struct TDialogSeen {
    std::string initialDir, filter, defaultExt, fileName;
};

} // namespace

class FormTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    TForm1* form = nullptr;
    std::deque<std::optional<std::string>> answers; // what the "person" picks
    std::vector<TDialogSeen> seen;
    // Every error box is recorded, so an unexpected one fails a test instead of hanging it.
    std::unique_ptr<TErrorRecorder> recorder;

    QString path(const QString& name) const { return dir.filePath(name); }
    std::string file(const QString& name) const { return path(name).toStdString(); }

    void choose(const QString& name) { answers.push_back(file(name)); }
    void cancel() { answers.push_back(std::nullopt); }
    void pack() { form->PackAction()->trigger(); }
    void unpack() { form->UnpackAction()->trigger(); }
    QString memo() const { return form->Memo1->toPlainText(); }
    std::vector<std::string> list() const { return TextList ? TextList->Lines() : std::vector<std::string>{}; }

private slots:
    void initTestCase() { Application.Title = "ZarvoPaker"; }

    void init()
    {
        QVERIFY(dir.isValid());
        answers.clear();
        seen.clear();
        recorder = std::make_unique<TErrorRecorder>();
        form = new TForm1;
        form->OpenDialog1->SetChooser([this](const TFileDialog& d) -> std::optional<std::string> {
            seen.push_back({d.InitialDir, d.Filter, d.DefaultExt, d.FileName});
            if (answers.empty())
                return std::nullopt;
            auto answer = answers.front();
            answers.pop_front();
            return answer;
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    void cleanup()
    {
        delete form;
        form = nullptr;
        recorder.reset();
        QVERIFY(TextList == nullptr);
        for (const QString& name : Listing(dir.path()))
            QFile::remove(path(name));
    }

    // ---------------------------------------------------------------- form

    void formHasItsPartsAndSettings()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("ZarvoPaker     www.zarvopaker.example   luty 2007"));
        QCOMPARE(form->pos(), QPoint(268, 186));
        QTRY_COMPARE(form->frameGeometry().size(), QSize(578, 322)); // the outer size, frame included
        QVERIFY(!form->windowIcon().pixmap(32, 32).isNull());

        QCOMPARE(form->ToolBar1->height(), 29);
        QVERIFY(!form->ToolBar1->isMovable());
        const std::pair<QToolButton*, const char*> buttons[] = {{form->ToolButton1, "Spakuj"},
                                                                {form->ToolButton3, "Rozpakuj"}};
        for (const auto& [button, hint] : buttons) {
            QCOMPARE(button->height(), 25);
            QCOMPARE(button->toolTip(), QString::fromUtf8(hint));
            QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonIconOnly);
            QVERIFY(button->autoRaise());
            QCOMPARE(button->iconSize(), QSize(16, 16));
        }
        // The pictures are resources of a static library: a dropped resource
        // would load as a null icon.
        QCOMPARE(form->ImageList1->Count(), 2);
        for (int i = 0; i < 2; ++i) {
            const QPixmap pixmap = form->ImageList1->Image(i).pixmap(16, 16);
            QVERIFY(!pixmap.isNull());
            QCOMPARE(pixmap.size(), QSize(16, 16));
        }
        QVERIFY(form->ImageList1->Image(0).pixmap(16, 16).toImage() !=
                form->ImageList1->Image(1).pixmap(16, 16).toImage());

        QCOMPARE(form->centralWidget(), form->Memo1);
        QCOMPARE(form->Memo1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form->Memo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QVERIFY(!form->Memo1->isReadOnly());
        QVERIFY(memo().isEmpty());
        QVERIFY(TextList != nullptr && TextList->Count() == 0);
        QCOMPARE(form->SaveDialog1->Filter, std::string("Plik tekstowy|*.txt"));
    }

    // ---------------------------------------------------------------- pack

    void packWritesTheFileBeside_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("packed");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("notes.txt, CR LF") << "notes.txt" << QByteArray("first\r\nsecond\r\n") << "notes.ZarvoPak"
                                          << QStringList{"first", "second"};
        QTest::newRow("LF endings become CR LF") << "lf.txt" << QByteArray("one\ntwo\n\nfour\n") << "lf.ZarvoPak"
                                                 << QStringList{"one", "two", "", "four"};
        QTest::newRow("last line without ending") << "tail.txt" << QByteArray("a\r\nb") << "tail.ZarvoPak"
                                                  << QStringList{"a", "b"};
        QTest::newRow("no extension") << "README" << QByteArray("x\r\n") << "README.ZarvoPak" << QStringList{"x"};
        QTest::newRow("empty file") << "empty.txt" << QByteArray() << "empty.ZarvoPak" << QStringList{};
    }
    void packWritesTheFileBeside()
    {
        QFETCH(QString, chosen);
        QFETCH(QByteArray, text);
        QFETCH(QString, packed);
        QFETCH(QStringList, lines);
        WriteFile(path(chosen), text.toStdString());
        auto& errors = *recorder;
        choose(chosen);
        pack();
        QCOMPARE(errors.texts, QStringList{});

        // Equal to what the component packs in Good mode from the same text
        // with CR LF endings.
        const std::string crlf = lines.isEmpty() ? std::string() : lines.join("\r\n").toStdString() + "\r\n";
        QCOMPARE(ReadFile(path(packed)), PackedBy(crlf, TCompressMode::Good));
        // ...and to what the command-line packer writes for that text.
        WriteFile(path("crlf.txt"), crlf);
        QProcess cli;
        cli.start(QString::fromUtf8(ZP_CLI), {"pack", "-q", "-m", "good", "-f", "-o", path("cli.ZarvoPak"), path("crlf.txt")});
        QVERIFY(cli.waitForFinished(30000) && cli.exitCode() == 0);
        QCOMPARE(ReadFile(path(packed)), ReadFile(path("cli.ZarvoPak")));
        QCOMPARE(memo(), lines.join('\n'));
        QCOMPARE(int(list().size()), int(lines.size()));
        QCOMPARE(ReadFile(path(chosen)), text.toStdString()); // the text file is only read
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Spakowano „%1” do „%2”").arg(chosen, packed)));
    }

    // The text area only shows text: what the user typed is never packed.
    void typedTextIsDiscardedByTheNextPack()
    {
        WriteFile(path("n.txt"), "on disk\r\n");
        form->Memo1->setPlainText("typed by hand");
        choose("n.txt");
        pack();
        QCOMPARE(memo(), QStringLiteral("on disk"));
        QCOMPARE(ReadFile(path("n.ZarvoPak")), PackedBy("on disk\r\n", TCompressMode::Good));
    }

    // Text is packed as the bytes on disk; the view decodes them, and a zero
    // byte neither ends the line nor the file.
    void packKeepsEveryByte_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("zero byte") << QByteArray("ab\0cd\r\nnext line\r\n", 18)
                                   << QStringLiteral("ab\u2400cd\nnext line");
        QTest::newRow("windows-1250") << QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 ja\x9F\xF1\r\n")
                                      << QStringLiteral("Zażółć gęślą jaźń");
        QTest::newRow("utf-8") << QByteArray("Za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n") << QStringLiteral("Zażółć");
    }
    void packKeepsEveryByte()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, shown);
        WriteFile(path("bytes.txt"), text.toStdString());
        choose("bytes.txt");
        pack();
        QCOMPARE(memo(), shown);
        QCOMPARE(ReadFile(path("bytes.ZarvoPak")), PackedBy(text.toStdString(), TCompressMode::Good));
        // And back: the unpacked lines hold the same bytes.
        choose("bytes.ZarvoPak");
        unpack();
        QCOMPARE(memo(), shown);
        QCOMPARE(QByteArray::fromStdString(TextList->Text()), text);
    }

    void packReplacesAnOlderPackedFile()
    {
        WriteFile(path("r.txt"), "new\r\n");
        WriteFile(path("r.ZarvoPak"), std::string(10000, 'o'));
        choose("r.txt");
        pack();
        QCOMPARE(ReadFile(path("r.ZarvoPak")), PackedBy("new\r\n", TCompressMode::Good));
        QCOMPARE(Listing(dir.path()), (QStringList{"r.ZarvoPak", "r.txt"}));
    }

    // A file that cannot be read fails after the text area was cleared.
    void packOfAMissingFileShowsTheErrorOnAnEmptyArea()
    {
        form->Memo1->setPlainText("before");
        auto& errors = *recorder;
        choose("missing.txt");
        pack();
        QCOMPARE(errors.texts.size(), 1);
        QCOMPARE(errors.titles, QStringList{"ZarvoPaker"});
        QVERIFY(errors.texts[0].contains("missing.txt"));
        QVERIFY(errors.texts[0].endsWith("No such file or directory."));
        QVERIFY(memo().isEmpty());
        QCOMPARE(Listing(dir.path()), QStringList{});
    }

    // -------------------------------------------------------------- unpack

    void unpackShowsTheLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("mode");
        QTest::newRow("lines") << QByteArray("one\r\ntwo\r\nthree\r\n") << QStringList{"one", "two", "three"}
                               << int(TCompressMode::Fast);
        QTest::newRow("last line without ending") << QByteArray("one\r\nlast") << QStringList{"one", "last"}
                                                  << int(TCompressMode::Fast);
        QTest::newRow("lone CR and LF") << QByteArray("a\rb\nc") << QStringList{"a", "b", "c"}
                                        << int(TCompressMode::Fast);
        QTest::newRow("empty lines kept") << QByteArray("\r\n\r\nx\r\n") << QStringList{"", "", "x"}
                                          << int(TCompressMode::Fast);
        QTest::newRow("good mode") << QByteArray("g1\r\ng2\r\n") << QStringList{"g1", "g2"}
                                   << int(TCompressMode::Good);
    }
    void unpackShowsTheLines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, lines);
        QFETCH(int, mode);
        WriteFile(path("u.ZarvoPak"), PackedBy(text.toStdString(), TCompressMode(mode)));
        form->Memo1->setPlainText("before");
        auto& errors = *recorder;
        choose("u.ZarvoPak");
        unpack();
        QCOMPARE(errors.texts, QStringList{});
        QCOMPARE(memo(), lines.join('\n'));
        QCOMPARE(int(list().size()), int(lines.size()));
        QCOMPARE(Listing(dir.path()), QStringList{"u.ZarvoPak"}); // unpacking writes nothing
        QVERIFY(form->StatusText().startsWith(QStringLiteral("Rozpakowano „u.ZarvoPak”")));
    }

    void unpackOfAnEmptyStreamEmptiesTheArea()
    {
        WriteFile(path("e.ZarvoPak"), PackedBy("", TCompressMode::Fast));
        form->Memo1->setPlainText("old text");
        TextList->Add("old line");
        choose("e.ZarvoPak");
        unpack();
        QVERIFY(memo().isEmpty());
        QCOMPARE(TextList->Count(), 0);
    }

    void unpackErrorsShowInTheBox_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("shown");
        QTest::newRow("bad file") << QByteArray("This is plain text, not packed.")
                                  << "Lzrw1 decompression : input stream contains no valid header !";
        QTest::newRow("short file") << QByteArray("WR") << "Lzrw1 : Error reading from input stream !";
        QTest::newRow("empty file") << QByteArray() << "Lzrw1 : Error reading from input stream !";
    }
    void unpackErrorsShowInTheBox()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, shown);
        WriteFile(path("bad.ZarvoPak"), content.toStdString());
        form->Memo1->setPlainText("still here");
        TextList->Add("gone");
        auto& errors = *recorder;
        choose("bad.ZarvoPak");
        unpack();
        QCOMPARE(errors.titles, QStringList{"ZarvoPaker"});
        QCOMPARE(errors.texts, QStringList{shown});
        QCOMPARE(memo(), QStringLiteral("still here"));
        QCOMPARE(TextList->Count(), 0);
        QCOMPARE(form->StatusText(), QStringLiteral("Błąd: ") + shown);
        // The program goes on: the next command works.
        WriteFile(path("good.ZarvoPak"), PackedBy("fine\r\n", TCompressMode::Fast));
        choose("good.ZarvoPak");
        unpack();
        QCOMPARE(memo(), QStringLiteral("fine"));
    }

    // The real box: critical icon, the application's title, one OK button.
    void theErrorBoxIsACriticalMessageBox()
    {
        WriteFile(path("bad.ZarvoPak"), "XXXXYYYY");
        SetErrorDisplay({});
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int polls = 0;
        QTimer poll;
        poll.setInterval(10);
        connect(&poll, &QTimer::timeout, this, [&] {
            if (++polls > 500) { // five seconds: give up, the test fails below
                poll.stop();
                return;
            }
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            QCOMPARE(box->buttons().size(), 1);
            poll.stop();
            box->button(QMessageBox::Ok)->click();
        });
        poll.start();
        choose("bad.ZarvoPak");
        unpack();
        poll.stop();
        QCOMPARE(title, QStringLiteral("ZarvoPaker"));
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(text, QStringLiteral("Lzrw1 decompression : input stream contains no valid header !"));
        QVERIFY(form->isVisible());
    }

    // -------------------------------------------------------------- dialog

    // Both commands start the dialog in the program's folder with their own
    // filter and extension, and offer the name chosen last.
    void dialogIsSetUpBeforeEveryUse()
    {
        WriteFile(path("a.txt"), "a\r\n");
        choose("a.txt");
        pack();
        cancel();
        unpack();
        cancel();
        pack();
        QCOMPARE(int(seen.size()), 3);
        const std::string programDir = ProgramDirectory();
        for (const auto& s : seen)
            QCOMPARE(s.initialDir, programDir);
        QCOMPARE(seen[0].filter, std::string("Pliki tekstowe|*.txt"));
        QCOMPARE(seen[0].defaultExt, std::string(".ZarvoPak"));
        QCOMPARE(seen[0].fileName, std::string());
        QCOMPARE(seen[1].filter, std::string("Pliki pakera Zarvo|*.ZarvoPak"));
        QCOMPARE(seen[1].defaultExt, std::string(".txt"));
        QCOMPARE(seen[1].fileName, file("a.txt"));
        QCOMPARE(seen[2].fileName, file("a.txt")); // a cancel keeps it
    }

    // Qt's own dialog gets the settings: the folder, the filter written the
    // Qt way, the name chosen last; and it takes a typed name that does not
    // exist yet.
    void qtDialogShowsTheSettings()
    {
        TFileDialog dialog(TFileDialog::TKind::Open, form);
        dialog.InitialDir = dir.path().toStdString() + "/";
        dialog.Filter = "Pliki pakera Zarvo|*.ZarvoPak";
        QString folder, selected;
        QStringList filters;
        bool acceptOpen = false;
        const QString typed = path("not-there-yet.ZarvoPak");
        auto answer = [&](bool accept) {
            QTimer::singleShot(0, this, [&, accept] {
                QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()) != nullptr);
                auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                folder = box->directory().absolutePath();
                filters = box->nameFilters();
                selected = box->selectedFiles().value(0);
                acceptOpen = box->acceptMode() == QFileDialog::AcceptOpen;
                if (!accept) {
                    box->reject();
                    return;
                }
                box->selectFile(typed);
                static_cast<QDialog*>(box)->accept(); // the slot is public on QDialog
            });
        };
        answer(true);
        QVERIFY(dialog.Execute());
        QCOMPARE(folder, QDir(dir.path()).absolutePath());
        QCOMPARE(filters, QStringList{"Pliki pakera Zarvo (*.ZarvoPak)"});
        QVERIFY(acceptOpen);
        QCOMPARE(dialog.FileName, typed.toStdString());

        answer(false);
        QVERIFY(!dialog.Execute());
        QCOMPARE(selected, typed); // offered again
        QCOMPARE(dialog.FileName, typed.toStdString());
    }

    // A typed name without extension that names no file gets the default
    // extension; an existing file is taken as it is.
    void defaultExtensionCompletesATypedName()
    {
        WriteFile(path("plain"), "x");
        TFileDialog dialog(TFileDialog::TKind::Open, form);
        dialog.DefaultExt = ".txt";
        std::string answer;
        dialog.SetChooser([&](const TFileDialog&) { return std::optional<std::string>(answer); });
        answer = file("plain");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("plain"));
        answer = file("typed");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("typed.txt"));
        answer = file("typed.md");
        QVERIFY(dialog.Execute());
        QCOMPARE(dialog.FileName, file("typed.md"));
    }

    void cancelChangesNothing_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("pack") << true;
        QTest::newRow("unpack") << false;
    }
    void cancelChangesNothing()
    {
        QFETCH(bool, packing);
        WriteFile(path("c.txt"), "shown\r\n");
        choose("c.txt");
        pack();
        form->Memo1->appendPlainText("typed");
        const QString memoBefore = memo();
        const auto listBefore = list();
        const QStringList filesBefore = Listing(dir.path());
        const std::string packedBefore = ReadFile(path("c.ZarvoPak"));
        const QString statusBefore = form->StatusText();
        auto& errors = *recorder;
        cancel();
        packing ? pack() : unpack();
        QCOMPARE(int(seen.size()), 2);
        QCOMPARE(memo(), memoBefore);
        QVERIFY(list() == listBefore);
        QCOMPARE(Listing(dir.path()), filesBefore);
        QCOMPARE(ReadFile(path("c.ZarvoPak")), packedBefore);
        QCOMPARE(form->StatusText(), statusBefore);
        QCOMPARE(errors.texts, QStringList{});
        QCOMPARE(form->OpenDialog1->FileName, file("c.txt"));
    }

    // ------------------------------------------------------------ re-entry

    // While a command runs inside the message pump, the other command and a
    // second one of its kind are refused, and closing waits for its end.
    void reentryIsRefusedWhileACommandRuns_data()
    {
        QTest::addColumn<bool>("packing");
        QTest::newRow("during pack") << true;
        QTest::newRow("during unpack") << false;
    }
    void reentryIsRefusedWhileACommandRuns()
    {
        QFETCH(bool, packing);
        const std::string text = LargeText(200000);
        WriteFile(path("big.txt"), text);
        WriteFile(path("big.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        WriteFile(path("other.ZarvoPak"), PackedBy("other\r\n", TCompressMode::Fast));
        choose(packing ? "big.txt" : "big.ZarvoPak");
        choose("other.ZarvoPak"); // would be taken by a second command

        int pumps = 0;
        bool enabledSeen = false;
        bool visibleAfterClose = false;
        TPumpHook pump;
        pump.hook = [&] {
            if (++pumps != 2)
                return;
            enabledSeen = form->PackAction()->isEnabled() || form->UnpackAction()->isEnabled() ||
                          form->ToolButton1->isEnabled() || form->ToolButton3->isEnabled();
            QTest::mouseClick(form->ToolButton3, Qt::LeftButton);
            QTest::mouseClick(form->ToolButton1, Qt::LeftButton);
            form->UnpackAction()->trigger();
            QVERIFY(!form->RunCommand(&TForm1::ToolButton1Click));
            form->close();
            visibleAfterClose = form->isVisible() && TextList != nullptr;
        };
        auto& errors = *recorder;
        packing ? pack() : unpack();
        pump.hook = nullptr;

        QVERIFY(pumps >= 2);
        QVERIFY(!enabledSeen);
        QVERIFY(visibleAfterClose);
        QCOMPARE(int(seen.size()), 1); // the dialog was shown once
        QCOMPARE(errors.texts, QStringList{});
        // The command ran to its end on the whole text, then the window closed.
        QVERIFY(!form->isVisible());
        QVERIFY(TextList == nullptr);
        QStringList expected;
        for (const auto& line : TStringList::SplitLines(text))
            expected.append(QString::fromStdString(line));
        QCOMPARE(memo(), expected.join('\n'));
        if (packing)
            QCOMPARE(ReadFile(path("big.ZarvoPak")), PackedBy(text, TCompressMode::Good));
    }

    // Progress comes from the component's own captions, shown in the status bar.
    void statusBarShowsProgressAndResult()
    {
        const std::string text = LargeText(100000);
        WriteFile(path("p.ZarvoPak"), PackedBy(text, TCompressMode::Fast));
        QStringList statuses;
        TPumpHook pump;
        pump.hook = [&] {
            if (statuses.isEmpty() || statuses.back() != form->StatusText())
                statuses.append(form->StatusText());
        };
        choose("p.ZarvoPak");
        unpack();
        QVERIFY2(std::any_of(statuses.begin(), statuses.end(),
                             [](const QString& s) {
                                 return s.startsWith(QStringLiteral("Rozpakowywanie „p.ZarvoPak”: (LZRW1/KH) Bytes in : "));
                             }),
                 qPrintable(statuses.join(" | ")));
        const QString done = form->StatusText();
        QVERIFY2(done.startsWith(QStringLiteral("Rozpakowano „p.ZarvoPak”: ")), qPrintable(done));
        QVERIFY2(done.contains(BytesText(qint64(text.size())) + QStringLiteral(", stopień kompresji ")), qPrintable(done));
        QVERIFY2(done.endsWith(QStringLiteral(" wierszy.")) || done.endsWith(QStringLiteral(" wiersze.")),
                 qPrintable(done));
    }

    void closeWhenIdleReleasesTheList()
    {
        QVERIFY(TextList != nullptr);
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(TextList == nullptr);
        QVERIFY(!form->PackAction()->isEnabled() || !form->RunCommand(&TForm1::ToolButton1Click));
    }
};

QTEST_MAIN(FormTest)
#include "form_test.moc"

// The component placed on a form: its captions reach the screen as it works,
// its Visible and the widget's visibility are one, and the panel's events
// come out as signals.
#include "GuiSupport.h"

#include "widgets/Lzrw1Panel.h"

#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace zarvo;
using namespace zarvo::gui;

class PanelTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // On a fresh panel the widget's caption mirrors the component's empty one, and the component
    // starts visible in Good mode.
    void placedOnAFormTheCaptionStartsEmpty()
    {
        QWidget form;
        auto* panel = new TLzrw1Panel(&form);
        QVERIFY(panel->Component().Caption().empty());
        QVERIFY(panel->caption().isEmpty());
        QVERIFY(panel->Component().Visible());
        QCOMPARE(panel->Component().CompressMode(), TCompressMode::Good);
    }

    // File mode with the panel on a shown form: every progress caption is
    // painted while the work goes on, then the final ratio.
    void packingInFileModeShowsProgressOnScreen()
    {
        const QString in = dir.filePath("big.txt");
        const QString out = dir.filePath("big.ZarvoPak");
        // 100000 bytes are more than three 32768-byte blocks, so at least three progress captions
        // must appear.
        WriteFile(in, LargeText(100000));

        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* panel = new TLzrw1Panel(&form);
        layout->addWidget(panel);
        form.resize(400, 80);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        QStringList painted;
        // The panel emits painted with its caption each time it paints, so the list records what
        // actually reached the screen.
        connect(panel, &TLzrw1Panel::painted, this, [&](const QString& c) { painted.append(c); });
        TPumpHook pump;
        Tlzrw1& c = panel->Component();
        c.SetInputFile(in.toStdString());
        c.SetOutputFile(out.toStdString());
        c.SetCompressMode(TCompressMode::Fast);
        c.Compress();

        const QString final = in + QStringLiteral(" : Lzrw1 : successfully compressed at ");
        // The minimum of four is three progress captions and the final one.
        QVERIFY2(painted.size() >= 4, qPrintable(painted.join(" | ")));
        for (int block = 1; block <= 3; ++block) {
            // Blocks 1 to 3 report 32768, 65536 and 98304 bytes in. The bytes out depend on the
            // data, so only the prefix is matched.
            const QString progress = QStringLiteral("(LZRW1/KH) Bytes in : %1 Bytes out : ").arg(block * 32768);
            QVERIFY2(std::any_of(painted.begin(), painted.end(), [&](const QString& s) { return s.startsWith(progress); }),
                     qPrintable(progress + " not in " + painted.join(" | ")));
        }
        // The final ratio must be the last caption painted and also the caption the panel keeps.
        QVERIFY2(painted.last().startsWith(final), qPrintable(painted.last()));
        QVERIFY(panel->caption().startsWith(final));

        // Decompressing shows its own result.
        c.SetInputFile(out.toStdString());
        c.SetOutputFile(dir.filePath("back.txt").toStdString());
        c.Decompress();
        QVERIFY(panel->caption().startsWith(out + QStringLiteral(" : Lzrw1 : successfully decompressed at ")));
        // The decompressed file must equal the input byte for byte.
        QCOMPARE(ReadFile(dir.filePath("back.txt")), ReadFile(in));
    }

    // With Visible false the component composes no caption and the panel
    // paints nothing.
    void invisibleComponentKeepsItsCaption()
    {
        const QString in = dir.filePath("small.txt");
        WriteFile(in, LargeText(40000));
        QWidget form;
        auto* panel = new TLzrw1Panel(&form);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        Tlzrw1& c = panel->Component();
        c.SetInputFile(in.toStdString());
        c.SetOutputFile(dir.filePath("small.ZarvoPak").toStdString());
        c.SetCompressMode(TCompressMode::Fast);
        c.Compress();
        // This caption from the visible run is what the hidden run must leave unchanged.
        const std::string before = c.Caption();
        QVERIFY(!before.empty());

        // Clearing Visible on the component also hides the widget.
        c.SetVisible(false);
        QVERIFY(panel->isHidden());
        QSignalSpy paints(panel, &TLzrw1Panel::painted);
        TPumpHook pump;
        // A second compression while hidden composes no new caption and emits no painted signal.
        c.Compress();
        QCOMPARE(c.Caption(), before);
        QCOMPARE(panel->caption(), QString::fromStdString(before));
        QCOMPARE(paints.count(), 0);
    }

    void widgetAndComponentVisibilityAreOne()
    {
        QWidget form;
        auto* panel = new TLzrw1Panel(&form);
        form.show();
        // Each side's change is seen on the other, in both directions: widget to component, then
        // component to widget.
        panel->hide();
        QVERIFY(!panel->Component().Visible());
        panel->Component().SetVisible(true);
        QVERIFY(panel->isVisible());
        panel->setVisible(false);
        QVERIFY(!panel->Component().Visible());
        panel->show();
        QVERIFY(panel->Component().Visible());
    }

    void eventsComeOutAsSignals()
    {
        QWidget form;
        auto* layout = new QVBoxLayout(&form);
        auto* panel = new TLzrw1Panel(&form);
        auto* other = new QWidget(&form);
        other->setFocusPolicy(Qt::StrongFocus);
        panel->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(panel);
        layout->addWidget(other);
        form.show();
        // The window must be active, or the focus changes below would not be delivered.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));

        QSignalSpy clicked(panel, &TLzrw1Panel::clicked);
        QSignalSpy doubled(panel, &TLzrw1Panel::doubleClicked);
        QSignalSpy pressed(panel, &TLzrw1Panel::mousePressed);
        QSignalSpy released(panel, &TLzrw1Panel::mouseReleased);
        QSignalSpy moved(panel, &TLzrw1Panel::mouseMoved);
        QSignalSpy entered(panel, &TLzrw1Panel::entered);
        QSignalSpy exited(panel, &TLzrw1Panel::exited);
        QSignalSpy resized(panel, &TLzrw1Panel::resized);

        // A Shift-click at (5, 6); mousePressed carries the button, the modifiers and the position
        // as arguments 0 to 2.
        QTest::mouseClick(panel, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 6));
        QCOMPARE(clicked.count(), 1);
        QCOMPARE(pressed.count(), 1);
        QCOMPARE(pressed.at(0).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
        QCOMPARE(pressed.at(0).at(1).value<Qt::KeyboardModifiers>(), Qt::KeyboardModifiers(Qt::ShiftModifier));
        QCOMPARE(pressed.at(0).at(2).toPoint(), QPoint(5, 6));
        QCOMPARE(released.count(), 1);
        QTest::mouseClick(panel, Qt::RightButton);
        QCOMPARE(clicked.count(), 1); // only the left button clicks
        QTest::mouseDClick(panel, Qt::LeftButton);
        QCOMPARE(doubled.count(), 1);
        // With tracking off and no button held, Qt delivers no move, so only the move after
        // setMouseTracking is sure to emit.
        QTest::mouseMove(panel, QPoint(10, 10));
        panel->setMouseTracking(true);
        QTest::mouseMove(panel, QPoint(12, 11));
        QVERIFY(moved.count() >= 1);

        other->setFocus();
        QTRY_VERIFY(other->hasFocus());
        // Earlier focus changes may already have fired entered or exited, so the spies are
        // cleared. Here both signals follow keyboard focus.
        entered.clear();
        exited.clear();
        panel->setFocus();
        QTRY_COMPARE(entered.count(), 1);
        other->setFocus();
        QTRY_COMPARE(exited.count(), 1);
        panel->resize(panel->width() + 10, panel->height());
        QVERIFY(resized.count() >= 1);

        // A disabled widget gets no mouse events, so the click count stays at 1.
        panel->setEnabled(false);
        QTest::mouseClick(panel, Qt::LeftButton);
        QCOMPARE(clicked.count(), 1);
    }

    // The bevels are drawn as a panel draws them: raised is light at the top
    // left and dark at the bottom right, lowered the other way round.
    void bevelsAndColourArePainted()
    {
        TLzrw1Panel panel;
        panel.resize(60, 30);
        panel.setColor(QColor(10, 120, 200));
        const QPalette pal = panel.palette();
        panel.setBevelOuter(TLzrw1Panel::BevelCut::Raised);
        QImage raised = panel.grab().toImage();
        // In a 60x30 grab, (0, 0) is the top-left corner and (59, 29) the bottom-right. (30, 3)
        // lies inside the bevel and shows the fill colour.
        QCOMPARE(raised.pixel(0, 0), pal.color(QPalette::Light).rgb());
        QCOMPARE(raised.pixel(59, 29), pal.color(QPalette::Dark).rgb());
        QCOMPARE(raised.pixel(30, 3), QColor(10, 120, 200).rgb());
        panel.setBevelOuter(TLzrw1Panel::BevelCut::Lowered);
        QImage lowered = panel.grab().toImage();
        QCOMPARE(lowered.pixel(0, 0), pal.color(QPalette::Dark).rgb());
        panel.setBevelOuter(TLzrw1Panel::BevelCut::None);
        panel.setBorderStyle(TLzrw1Panel::BorderStyle::Single);
        QImage single = panel.grab().toImage();
        // Without a bevel, a single border is drawn in the WindowText colour.
        QCOMPARE(single.pixel(0, 0), pal.color(QPalette::WindowText).rgb());
    }

    void hintAndPopupMenu()
    {
        TLzrw1Panel panel;
        QMenu menu;
        panel.setPopupMenu(&menu);
        QCOMPARE(panel.popupMenu(), &menu);
        panel.setToolTip(QStringLiteral("Kompresor"));
        panel.setShowHint(false);
        QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
        // sendEvent returns true because the panel consumes the tooltip event while ShowHint is
        // false, so no tip appears even though one is set.
        QVERIFY(QCoreApplication::sendEvent(&panel, &tip)); // handled: nothing shown
    }
};

// QTEST_MAIN creates a QApplication, which the widgets in these tests need.
QTEST_MAIN(PanelTest)
#include "panel_test.moc"

// The window on a screen scaled by 2 (run with QT_SCALE_FACTOR=2 on a
// 1280x900 screen): it stays inside the screen's free area, and its pictures
// come from their 32-pixel drawings instead of being blown up from 16.
#include "app/Unit1.h"

#include <QScreen>
#include <QTest>
#include <QToolButton>

using namespace zarvo;

class HidpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QCOMPARE(qgetenv("QT_SCALE_FACTOR"), QByteArray("2"));
        QVERIFY(QGuiApplication::primaryScreen() != nullptr);
        QCOMPARE(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    }

    // 578x322 at (268, 186) runs off a 640x450 area; moved in, whole.
    void windowIsInsideTheScreen()
    {
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRect area = form.screen()->availableGeometry();
        QCOMPARE(area.size(), QSize(640, 450));
        QTRY_COMPARE(form.frameGeometry(), QRect(62, 128, 578, 322));
        QVERIFY(area.contains(form.frameGeometry()));
    }

    void picturesAreDrawnAtTheirSize_data()
    {
        QTest::addColumn<int>("image"); // -1: the window's icon
        QTest::addColumn<QString>("drawing");
        QTest::newRow("Spakuj") << 0 << ":/icons/pack-32.png";
        QTest::newRow("Rozpakuj") << 1 << ":/icons/unpack-32.png";
        QTest::newRow("window icon") << -1 << ":/icons/zarvopaker-32.png";
    }
    void picturesAreDrawnAtTheirSize()
    {
        QFETCH(int, image);
        QFETCH(QString, drawing);
        TForm1 form;
        const QIcon icon = image < 0 ? form.windowIcon() : form.ImageList1->Image(image);
        const QPixmap shown = icon.pixmap(QSize(16, 16), form.devicePixelRatio());
        QCOMPARE(shown.deviceIndependentSize(), QSizeF(16, 16));
        QImage expected = QImage(drawing).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        QCOMPARE(expected.size(), QSize(32, 32));
        expected.setDevicePixelRatio(2);
        QCOMPARE(shown.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), expected);
        if (image >= 0)
            QCOMPARE((image == 0 ? form.ToolButton1 : form.ToolButton3)->iconSize(), QSize(16, 16));
    }
};

QTEST_MAIN(HidpiTest)
#include "hidpi_test.moc"

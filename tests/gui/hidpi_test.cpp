// The window on a screen scaled by 2 (run with QT_SCALE_FACTOR=2 on a
// 1280x900 screen): it stays inside the screen's free area, and its pictures
// come from their 32-pixel drawings instead of being blown up from 16.
#include "app/Dialogs.h"
#include "app/Unit1.h"

#include <QDialog>
#include <QFileDialog>
#include <QVBoxLayout>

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

    // A dialog larger than the free area, a file dialog among them, is made
    // to fit it, frame included, rather than leave its buttons off-screen;
    // a small one keeps its size.
    void dialogsFitTheScreen_data()
    {
        QTest::addColumn<int>("width"); // of the dialog's content; 0: Qt's file dialog
        QTest::addColumn<int>("height");
        QTest::newRow("larger than the screen") << 900 << 700;
        QTest::newRow("file dialog") << 0 << 0;
        QTest::newRow("small") << 200 << 100;
    }
    void dialogsFitTheScreen()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        TForm1 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        std::unique_ptr<QDialog> dialog;
        if (width == 0) {
            auto* files = new QFileDialog(&form);
            files->setOption(QFileDialog::DontUseNativeDialog);
            dialog.reset(files);
        } else {
            dialog = std::make_unique<QDialog>(&form);
            auto* content = new QWidget(dialog.get());
            content->setMinimumSize(width, height);
            (new QVBoxLayout(dialog.get()))->addWidget(content);
        }
        dialog->adjustSize();
        const QSize before = dialog->size();
        FitDialogOnScreen(*dialog, &form);
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
        const QRect area = form.screen()->availableGeometry();
        QVERIFY2(area.contains(dialog->frameGeometry()), qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                                                      .arg(dialog->frameGeometry().width())
                                                                      .arg(dialog->frameGeometry().height())
                                                                      .arg(dialog->frameGeometry().x())
                                                                      .arg(dialog->frameGeometry().y())));
        if (before.width() <= area.width() / 2)
            QCOMPARE(dialog->size(), before);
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

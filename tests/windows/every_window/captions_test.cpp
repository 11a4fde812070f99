#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QTabWidget>
#include <QTest>

#include "windows/every_window/every_window_fixture.h"
#include "windows/window_placement.h"

namespace {

using kl::test::EveryWindowFixture;

// A caption is cut when its control is narrower (or, for a one-line label, lower: its text
// and its frame) than the caption needs. Controls that wrap their text, or that carry a picture,
// are left out.
QString cutCaption(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->wordWrap() || label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        const QSize needed = label->sizeHint();
        if (label->width() < needed.width() || label->height() < needed.height())
            return label->text();
        return {};
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        if (button->text().isEmpty())
            return {};
        if (button->width() < button->sizeHint().width())
            return button->text();
    }
    return {};
}

QString sizeText(QSize size) {
    return QString::number(size.width()) + u'x' + QString::number(size.height());
}

QStringList cutCaptions(const QWidget* window) {
    QStringList cut;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        const QString caption = cutCaption(control);
        if (!caption.isEmpty())
            cut << control->objectName() + u": \""_qs + caption + u"\" needs "_qs +
                       sizeText(control->sizeHint()) + u", has "_qs + sizeText(control->size());
    }
    return cut;
}

// CTest runs the walk under each font set it names (see CMakeLists.txt). A set that is not
// installed leaves the desktop on another font, and the walk would prove nothing about it.
QString missingFontSet() {
    const QString family = qEnvironmentVariable("KL_FONT_SET_FAMILY");
    // Qt names the foundry after the family ("Nimbus Sans [urw]") when two foundries offer it.
    const QString shown = QFontInfo(QApplication::font()).family().section(u" ["_qs, 0, 0);
    if (family.isEmpty() || shown == family)
        return {};
    return u"The font set \""_qs + family + u"\" is not installed (the desktop font is \""_qs +
           shown + u"\"): install the package "_qs + qEnvironmentVariable("KL_FONT_SET_PACKAGE") +
           u" (scripts/install-deps --tests does)."_qs;
}

class CaptionsTest : public EveryWindowFixture {};

// Each window at the place and size it gets inside the main window, grown to what its
// layout needs, as the main window grows to it.
TEST_F(CaptionsTest, EveryCaptionOfEveryWindowShowsWhole) {
    const QString missing = missingFontSet();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    for (const Window& entry : windows()) {
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        QWidget* shown = window->window();
        if (shown == window) {
            kl::windows::subMDIChildLocate(window);
            window->resize(window->size().expandedTo(window->minimumSizeHint()));
        }
        // The layouts the change posted run before the captions are measured.
        QCoreApplication::processEvents();
        QStringList cut = cutCaptions(shown);
        // The pages of every tab set, one after another.
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            for (int page = 0; page < tabs->count(); ++page) {
                tabs->setCurrentIndex(page);
                QCoreApplication::processEvents();
                cut << cutCaptions(shown);
            }
        }
        cut.removeDuplicates();
        EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
        window->hide();
    }
}

// Titles, headings and the main window's list of open windows are in the user's words: a
// window's own name ("frmMaintenance") stays inside the program.
TEST_F(CaptionsTest, NoWindowShowsItsInternalName) {
    const QRegularExpression internalName(u"\\bfrm[A-Z]"_qs);
    for (const Window& entry : windows()) {
        SCOPED_TRACE(entry.name);
        QWidget* window = open(entry);
        QList<QWidget*> shown = {window->window()};
        if (mainWindow)
            shown << mainWindow.get();
        for (const QWidget* top : shown) {
            QStringList texts = {top->windowTitle()};
            for (const QLabel* label : top->findChildren<QLabel*>()) {
                if (label->isVisibleTo(top))
                    texts << label->text() << label->toolTip();
            }
            const QStringList internal = texts.filter(internalName);
            EXPECT_TRUE(internal.isEmpty()) << internal.join('\n').toStdString();
        }
        window->hide();
    }
}

// The header's captions that come and go (the repeat banner, the alarm's acknowledge button)
// show whole, and inside the header.
TEST_F(CaptionsTest, TheHeaderShowsItsCaptionsWhole) {
    const QString missing = missingFontSet();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    open(windows().front());
    emit alarm->acknowledgeShown(true);
    QCoreApplication::processEvents();
    const QWidget* header = mainWindow->findChild<QWidget*>("picTopNav");
    ASSERT_TRUE(mainWindow->findChild<QWidget*>("cmdARAEmail")->isVisible());
    const QStringList cut = cutCaptions(header);
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
    for (const QWidget* caption : header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (caption->isVisible()) {
            EXPECT_TRUE(header->rect().contains(caption->geometry()))
                << caption->objectName().toStdString();
        }
    }
}

// Each caption of the header whose text lies under (or over) another of its controls, with
// that control: a label's text is measured where its alignment puts it.
QStringList captionsUnderOthers(const QWidget* header) {
    const QList<QWidget*> shown = header->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QStringList under;
    for (const QWidget* control : shown) {
        const auto* label = qobject_cast<const QLabel*>(control);
        if (!label || !label->isVisible() || label->text().isEmpty())
            continue;
        const QRect text =
            QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                label->sizeHint().boundedTo(label->size()), label->rect())
                .translated(label->pos());
        for (const QWidget* other : shown) {
            if (other != label && other->isVisible() && text.intersects(other->geometry()))
                under << u"\""_qs + label->text() + u"\" and "_qs + other->objectName();
        }
    }
    return under;
}

// In repeat mode on hold, with the alarm's Acknowledge Alarm shown and three windows named,
// no caption of the header lies under another of its controls at the main window's usual sizes.
TEST_F(CaptionsTest, NoHeaderCaptionLiesUnderAnotherControl) {
    const QString missing = missingFontSet();
    ASSERT_TRUE(missing.isEmpty()) << missing.toStdString();
    open(windows().front());
    emit alarm->acknowledgeShown(true);
    click("cmdMaintenance");
    auto* hub = mainWindow->findChild<QWidget*>("frmMaintenance", Qt::FindChildrenRecursively);
    ASSERT_NE(hub, nullptr);
    QTest::mouseClick(hub->findChild<QAbstractButton*>("imgEventSettings"), Qt::LeftButton);
    ASSERT_EQ(app.openForms.OpenFormCount(), 3);
    auto* banner = mainWindow->findChild<QLabel*>("lblRepeatEnabled");
    ASSERT_EQ(banner->text(), "REPEAT ON HOLD");
    const QWidget* header = mainWindow->findChild<QWidget*>("picTopNav");
    for (const QSize size : {QSize(800, 533), QSize(1024, 768), QSize(1366, 768)}) {
        SCOPED_TRACE(sizeText(size).toStdString());
        mainWindow->resize(size);
        QCoreApplication::processEvents();
        // The banner flashes: it is measured as it shows.
        banner->show();
        ASSERT_TRUE(mainWindow->findChild<QWidget*>("cmdARAEmail")->isVisible());
        const QStringList under = captionsUnderOthers(header);
        EXPECT_TRUE(under.isEmpty()) << under.join('\n').toStdString();
    }
}

class HeaderLayoutTest : public EveryWindowFixture {
protected:
    QWidget* openWindow(const char* name) const {
        return mainWindow->findChild<QWidget*>(name, Qt::FindChildrenRecursively);
    }
    int topOf(const QWidget* window) const { return window->mapTo(mainWindow.get(), QPoint()).y(); }
};

// The names of the open windows stay inside the header: opening the hub again and again, and
// a window over it, never moves the window below, and no band is left when they close.
TEST_F(HeaderLayoutTest, OpenWindowNamesNeverPushTheContentDown) {
    QWidget* dashboard = open(windows().front());
    const int dashboardTop = topOf(dashboard);
    const int headerHeight = mainWindow->findChild<QWidget*>("picTopNav")->height();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        click("cmdMaintenance");
        QWidget* hub = openWindow("frmMaintenance");
        ASSERT_NE(hub, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(topOf(hub), dashboardTop);
        QTest::mouseClick(hub->findChild<QAbstractButton*>("imgAudit"), Qt::LeftButton);
        QWidget* logs = openWindow("frmLogSettings");
        ASSERT_NE(logs, nullptr);
        QCoreApplication::processEvents();
        EXPECT_EQ(topOf(logs), dashboardTop);
        QTest::mouseClick(logs->findChild<QAbstractButton*>("cmdCloseSettings"), Qt::LeftButton);
        QTest::mouseClick(hub->findChild<QAbstractButton*>("cmdCloseSettings"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(topOf(dashboard), dashboardTop);
        EXPECT_EQ(mainWindow->findChild<QWidget*>("picTopNav")->height(), headerHeight);
    }
    const QStringList cut = cutCaptions(mainWindow.get());
    EXPECT_TRUE(cut.isEmpty()) << cut.join('\n').toStdString();
}

} // namespace

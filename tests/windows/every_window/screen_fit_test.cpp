// Every window on the screen it is shown on, as a person meets it on a small screen or at a large
// display scale (CTest runs this walk on an 800x600 screen at scale 1 and 1.25, on 1024x768 at
// scale 1.5 and on 1920x1080 at scale 1.5, see CMakeLists.txt): each control is on the screen, or
// scrolling the window's page brings it there, and the header's name of each open window tells
// it; the setup wizard's Next shows without a scroll and Return presses it.
#include <algorithm>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QTabWidget>
#include <QTest>
#include <QTextDocumentFragment>

#include "windows/every_window/every_window_fixture.h"
#include "windows/wizard/frmWizard.h"

namespace {

using namespace std::string_literals;
using kl::test::EveryWindowFixture;

QString rectText(const QRect& rect) {
    return u"%1,%2 %3x%4"_qs.arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// What a person types in, picks or presses; the parts of a control (a combo box's list, a spin
// box's editor, a list's scroll bars) go with the control.
bool isControl(const QWidget* widget, const QWidget* window) {
    if (!qobject_cast<const QAbstractButton*>(widget) && !qobject_cast<const QLineEdit*>(widget) &&
        !qobject_cast<const QComboBox*>(widget) && !qobject_cast<const QAbstractSpinBox*>(widget) &&
        !qobject_cast<const QAbstractScrollArea*>(widget))
        return false;
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up) || qobject_cast<const QComboBox*>(up) ||
            qobject_cast<const QAbstractSpinBox*>(up))
            return false;
    }
    return true;
}

// The page the main window shows `window` on, when it hosts it.
QScrollArea* pageOf(const QWidget* window) {
    const QWidget* viewport = window->parentWidget();
    auto* page = qobject_cast<QScrollArea*>(viewport ? viewport->parentWidget() : nullptr);
    return page && page->widget() == window ? page : nullptr;
}

// Layouts, and the scroll bars they bring, settle over a few rounds of posted events.
void settle() {
    for (int round = 0; round < 4; ++round)
        QCoreApplication::processEvents();
}

class ScreenFitTest : public EveryWindowFixture {
protected:
    // The controls of `window` as shown now that stay off the screen, each after its page is
    // scrolled to it: a control larger than the page needs only its top left part shown.
    QStringList controlsOutOfReach(QWidget* window, const QRect& screen) const {
        QStringList out;
        QScrollArea* page = pageOf(window);
        for (QWidget* control : window->findChildren<QWidget*>()) {
            if (!control->isVisible() || !isControl(control, window))
                continue;
            QRect seen(control->mapToGlobal(QPoint(0, 0)), control->size());
            if (page) {
                const QWidget* viewport = page->viewport();
                const QRect wanted(control->mapTo(window, QPoint(0, 0)),
                                   control->size().boundedTo(viewport->size()));
                const int halfWidth = wanted.width() / 2;
                const int halfHeight = wanted.height() / 2;
                page->ensureVisible(wanted.left() + halfWidth, wanted.top() + halfHeight,
                                    wanted.width() - halfWidth, wanted.height() - halfHeight);
                settle();
                seen = QRect(control->mapToGlobal(QPoint(0, 0)), wanted.size());
                if (!QRect(viewport->mapToGlobal(QPoint(0, 0)), viewport->size()).contains(seen))
                    out << control->objectName() + u" outside its page at "_qs + rectText(seen);
            }
            if (!screen.contains(seen))
                out << control->objectName() + u" off the screen at "_qs + rectText(seen);
        }
        return out;
    }
    // The header's names of the open windows that tell too little of their window's caption: a
    // name shows it whole, or, cut short where the screen has no room for it, its first letters.
    QStringList namesTellingTooLittle() const {
        QStringList tooLittle;
        for (const QLabel* name : mainWindow->findChildren<QLabel*>("lblFormName")) {
            const QString caption = name->toolTip();
            const QString shown = QTextDocumentFragment::fromHtml(name->text()).toPlainText();
            const bool cutShort = shown.endsWith(u'\u2026') && shown.size() > LeastLetters &&
                                  caption.startsWith(shown.chopped(1));
            if (name->isVisible() && shown != caption && !cutShort)
                tooLittle << shown + u" for "_qs + caption;
        }
        return tooLittle;
    }
    static constexpr qsizetype LeastLetters = 3;
    // The setup wizard shown on its first page, over the dashboard.
    void showWizard(kl::windows::wizard::frmWizard*& wizard) {
        QWidget* dashboard = open(windows().front());
        mainWindow->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow.get()));
        const auto wizardEntry =
            std::find_if(windows().begin(), windows().end(),
                         [](const Window& w) { return w.name == "frmWizard"s; });
        ASSERT_NE(wizardEntry, windows().end());
        wizard = qobject_cast<kl::windows::wizard::frmWizard*>(wizardEntry->open(*this));
        ASSERT_NE(wizard, nullptr);
        mainWindow->addChildWindow(wizard);
        dashboard->hide();
        wizard->show();
        settle();
    }
    // Return where the focus is, as a person at the keyboard presses it.
    static void pressReturn() {
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        settle();
    }
    // Chooses the option `name` with the space bar.
    static void choose(QWidget* wizard, const QString& name) {
        auto* option = wizard->findChild<QAbstractButton*>(name);
        ASSERT_NE(option, nullptr) << name.toStdString();
        option->setFocus(Qt::TabFocusReason);
        QTest::keyClick(option, Qt::Key_Space);
        ASSERT_TRUE(option->isChecked()) << name.toStdString();
    }
    // Chooses the next entry of the list `name` with the arrow key.
    static void chooseNextEntry(QWidget* wizard, const QString& name) {
        auto* list = wizard->findChild<QComboBox*>(name);
        ASSERT_NE(list, nullptr) << name.toStdString();
        list->setFocus(Qt::TabFocusReason);
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_FALSE(list->currentText().isEmpty()) << name.toStdString();
    }
};

// The settings windows are shown in the main window's place over the settings hub, as their
// opener shows them, and leave it as they close; the small dialogs as windows of their own.
TEST_F(ScreenFitTest, EveryControlOfEveryWindowIsOnTheScreenOrScrollsThere) {
    QWidget* dashboard = open(windows().front());
    settle();
    const QRect screen = mainWindow->screen()->availableGeometry();
    EXPECT_TRUE(screen.contains(mainWindow->frameGeometry()))
        << rectText(mainWindow->frameGeometry()).toStdString();
    const QStringList dashboardOut = controlsOutOfReach(dashboard, screen);
    EXPECT_TRUE(dashboardOut.isEmpty()) << dashboardOut.join('\n').toStdString();
    click("cmdMaintenance");
    auto* hub = mainWindow->findChild<QWidget*>("frmMaintenance", Qt::FindChildrenRecursively);
    ASSERT_NE(hub, nullptr);
    for (const Window& entry : windows()) {
        if (entry.name == windows().front().name)
            continue;
        SCOPED_TRACE(entry.name);
        const qint32 openBefore = app.openForms.OpenFormCount();
        QWidget* window = entry.open(*this);
        if (window->windowType() == Qt::Window) {
            mainWindow->addChildWindow(window);
            hub->hide();
        }
        window->show();
        settle();
        ASSERT_TRUE(window->isVisible());
        const QWidget* shown = window->window();
        EXPECT_TRUE(screen.contains(shown->frameGeometry()))
            << rectText(shown->frameGeometry()).toStdString();
        QStringList out = controlsOutOfReach(window, screen);
        for (QTabWidget* tabs : window->findChildren<QTabWidget*>()) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                settle();
                out << controlsOutOfReach(window, screen);
            }
        }
        out.removeDuplicates();
        EXPECT_TRUE(out.isEmpty()) << out.join('\n').toStdString();
        EXPECT_TRUE(namesTellingTooLittle().isEmpty())
            << namesTellingTooLittle().join('\n').toStdString();
        window->hide();
        while (app.openForms.OpenFormCount() > openBefore)
            app.openForms.subFormUnloaded();
        hub->show();
    }
}

// On the smallest screens as their display scale draws them, the setup wizard shows Next
// without a scroll, and a person at the keyboard goes through it with Return: from where the
// wizard puts the focus, and from an answer chosen.
TEST_F(ScreenFitTest, TheWizardsNextShowsAndReturnPressesIt) {
    kl::windows::wizard::frmWizard* wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWizard(wizard));
    const QWidget* view = pageOf(wizard)->viewport();
    const auto* next = wizard->findChild<QWidget*>("cmdSetupNext");
    EXPECT_TRUE(QRect(view->mapToGlobal(QPoint(0, 0)), view->size())
                    .contains(QRect(next->mapToGlobal(QPoint(0, 0)), next->size())))
        << rectText(QRect(next->mapTo(view, QPoint(0, 0)), next->size())).toStdString()
        << " in a view of " << view->width() << "x" << view->height();

    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 1);
    ASSERT_NO_FATAL_FAILURE(choose(wizard, "optAutoDLSUpdate(1)"));
    pressReturn();
    EXPECT_EQ(wizard->wizardStep(), 2);
}

// Return presses Next on every page of a clock's setup, the time zone's too: once the name is
// typed, Return on the time zone page goes on to the network page and keeps the model chosen.
TEST_F(ScreenFitTest, ReturnPressesNextOnAClocksTimeZonePage) {
    kl::windows::wizard::frmWizard* wizard = nullptr;
    ASSERT_NO_FATAL_FAILURE(showWizard(wizard));
    pressReturn();
    ASSERT_NO_FATAL_FAILURE(choose(wizard, "optAutoDLSUpdate(1)"));
    pressReturn();
    ASSERT_NO_FATAL_FAILURE(chooseNextEntry(wizard, "cmbSetupTimeZone"));
    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 3);
    ASSERT_NO_FATAL_FAILURE(choose(wizard, "optYesNoSetup(1)"));
    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 6);
    ASSERT_NO_FATAL_FAILURE(choose(wizard, "optYesNoSetup(0)"));
    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 7);
    ASSERT_NO_FATAL_FAILURE(chooseNextEntry(wizard, "cmbModel"));
    const QString model = wizard->findChild<QComboBox*>("cmbModel")->currentText();
    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 8);
    QTest::keyClicks(QApplication::focusWidget(), "Gate");
    pressReturn();
    ASSERT_EQ(wizard->wizardStep(), 9);
    pressReturn();
    EXPECT_EQ(wizard->wizardStep(), 10);
    EXPECT_EQ(wizard->findChild<QComboBox*>("cmbModel")->currentText(), model);
}

} // namespace

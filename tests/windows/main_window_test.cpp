#include <gtest/gtest.h>

#include <QLabel>

#include "app/app_context.h"
#include "windows/frmInvisible.h"
#include "windows/main_window.h"

namespace {

class MainWindowTest : public ::testing::Test {
protected:
    QList<QLabel*> formNameLabels() const {
        QList<QLabel*> labels(window.findChildren<QLabel*>("lblFormName").size());
        for (QLabel* label : window.findChildren<QLabel*>("lblFormName"))
            labels[label->property("Index").toInt()] = label;
        return labels;
    }
    QList<QLabel*> visibleFormNames() const {
        QList<QLabel*> visible;
        for (QLabel* label : formNameLabels())
            if (label->isVisible())
                visible << label;
        return visible;
    }
    QLabel* image(const char* name) const { return window.findChild<QLabel*>(name); }

    kl::app::AppContext app;
    kl::windows::MainWindow window{app};
};

TEST_F(MainWindowTest, TheFirstPushShowsLabelOneOneStepBelowTheTemplate) {
    window.show();
    app.openForms.subFormLoaded("frmComms");

    const QList<QLabel*> labels = formNameLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_FALSE(labels[0]->isVisible());
    // Template at left 6930, top 210 twips, 195 high; each label 180 twips below the last.
    EXPECT_EQ(labels[0]->pos(), QPoint(462, 14));
    EXPECT_EQ(labels[1]->pos(), QPoint(462, (210 + 195 + 180) / 15));
    EXPECT_EQ(labels[1]->height(), 13);
    EXPECT_EQ(labels[1]->text(), "frmComms");
    EXPECT_EQ(labels[1]->toolTip(), "frmComms");
    EXPECT_TRUE(labels[1]->isVisible());

    app.openForms.subFormLoaded("frmMaintenance");
    EXPECT_EQ(formNameLabels()[2]->pos(), QPoint(462, (210 + 2 * (195 + 180)) / 15));
}

TEST_F(MainWindowTest, PushPopPushReusesLabelOne) {
    window.show();
    app.openForms.subFormLoaded("frmProgress");
    app.openForms.subFormUnloaded();
    EXPECT_TRUE(visibleFormNames().isEmpty());

    app.openForms.subFormLoaded("frmMaintenance");
    const QList<QLabel*> labels = formNameLabels();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[1]->text(), "frmMaintenance");
    EXPECT_TRUE(labels[1]->isVisible());
}

TEST_F(MainWindowTest, APopOnAnEmptyRegisterChangesNothing) {
    window.show();
    app.openForms.subFormUnloaded();
    EXPECT_EQ(app.openForms.OpenFormCount(), 0);
    EXPECT_TRUE(visibleFormNames().isEmpty());
    EXPECT_EQ(formNameLabels().size(), 1);
}

TEST_F(MainWindowTest, LampsShowTheirLitPicturesAndArrows) {
    window.show();
    const auto& style = kl::windows::frmInvisible::get();
    EXPECT_EQ(image("imgServer")->pixmap().cacheKey(), style.imgServerInActive.cacheKey());
    EXPECT_FALSE(image("imgClockSend")->isVisible());

    app.lamps.subShowClockSendLight();
    app.lamps.subShowCloudReceiveLight();
    EXPECT_EQ(image("imgServer")->pixmap().cacheKey(), style.imgServerActive.cacheKey());
    EXPECT_EQ(image("imgCloud")->pixmap().cacheKey(), style.imgCloudActive.cacheKey());
    EXPECT_EQ(image("imgClock")->pixmap().cacheKey(), style.imgClockInactive.cacheKey());
    EXPECT_TRUE(image("imgClockSend")->isVisible());
    EXPECT_TRUE(image("imgCloudToServer")->isVisible());
    EXPECT_FALSE(image("imgReceive")->isVisible());
    EXPECT_FALSE(image("imgServerToCloud")->isVisible());
    EXPECT_EQ(image("imgServer")->toolTip(), "Kestrelink Server");
}

} // namespace

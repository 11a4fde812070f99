#include <optional>

#include <QCheckBox>
#include <QDialog>

#include "comms/comms_wiring.h"
#include "devices/face_terminal/face_terminal_sim.h"
#include "support/modal_gate_probe.h"
#include "windows/clocks/clock_window_fixture.h"

namespace kl::test {
namespace {

// A site of a legacy clock "Back" and a face terminal "Face" on the simulator, whose clock
// window runs commands through the comms engine. The terminal is shown with its password
// "secret" typed in and not yet saved.
class DirectionWizardTest : public ClockWindowFixture {
protected:
    void openSite(const QJsonObject& faults = {}) {
        ASSERT_TRUE(face.start({{"password", "secret"}, {"faults", faults}}))
            << face.failure().toStdString();
        addClocks({"Back"});
        TestClock terminal = tcpClock("2", "Face", 8090);
        terminal.ipAddress = face.address();
        terminal.family = model::DeviceFamily::FaceTerminal;
        site.clocks << terminal;
        runCommand = [this](qint16 clockIndex, model::CommandCode command) {
            return comms->engine().subNewStartCommsToClkOnList(clockIndex, command, 0);
        };
        open();
        comms = std::make_unique<comms::CommsWiring>(app, legacy::link::TransportOptions{});
        choose("Face");
        type("txtPassword", "secret");
    }

    // Runs `fill` on the direction dialog once it is open. The save before it lets events
    // run, so the dialog is looked for until it shows (for at most five seconds).
    static void onDirectionDialog(std::function<void(QWidget*)> fill, int triesLeft = 500) {
        QTimer::singleShot(10, [fill, triesLeft] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (dialog && dialog->objectName() == "frmDirectionWizard")
                fill(dialog);
            else if (triesLeft > 0)
                onDirectionDialog(fill, triesLeft - 1);
            else
                ADD_FAILURE() << "the direction dialog did not open";
        });
    }

    // Opens the direction dialog, ticks exactly the boxes named in `ticks` and presses Send
    // once.
    void send(const QStringList& ticks) {
        onDirectionDialog([ticks](QWidget* dialog) {
            auto* sendButton = dialog->findChild<QPushButton*>("cmdSend");
            EXPECT_FALSE(sendButton->isEnabled());
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                if (ticks.contains(box->text()) != box->isChecked())
                    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
            }
            EXPECT_TRUE(sendButton->isEnabled());
            QTest::mouseClick(sendButton, Qt::LeftButton);
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCloseSettings"), Qt::LeftButton);
        });
        click("cmdDirectionSettings");
    }

    // Opens the direction dialog and closes it again: the captions of the boxes it showed
    // ticked.
    QStringList tickedOnOpening() {
        QStringList ticked;
        onDirectionDialog([&ticked](QWidget* dialog) {
            for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
                if (box->isChecked())
                    ticked << box->text();
            }
            QTest::mouseClick(dialog->findChild<QPushButton*>("cmdCloseSettings"), Qt::LeftButton);
        });
        click("cmdDirectionSettings");
        return ticked;
    }

    // The six direction fields of the stored face terminal: mode, in, out, unpaid, paid,
    // transfer.
    QStringList storedDirections() const { return storedClocks().value(1).mid(18, 6); }

    FaceTerminalSim face;
    std::unique_ptr<comms::CommsWiring> comms;
};

TEST_F(DirectionWizardTest, SendStoresTheTicksByCaptionAndPostsThem) {
    openSite();
    dialogs.queueAnswer(platform::MsgBoxAnswer::Yes);
    EXPECT_TRUE(tickedOnOpening().isEmpty());
    send({"Enabled", "PAID BREAK", "TRANSFER"});

    const QList<FaceRequest> journal = face.journal();
    ASSERT_EQ(journal.size(), 1);
    EXPECT_EQ(journal[0].port, 8090);
    EXPECT_EQ(journal[0].path, "/device/setAttendanceStatus");
    EXPECT_EQ(journal[0].body,
              R"({"pass":"secret","enable":2,"method":1,"keepActive":3,"config":"[{\"id\":4,)"
              R"(\"status\":\"PAID BREAK\",\"color\":\"brown\"},{\"id\":5,\"status\":)"
              R"(\"TRANSFER\"}]"})");
    EXPECT_EQ(boxes(), QStringList{"Time Clock Settings: Save changed settings?"});
    EXPECT_EQ(storedDirections(), QStringList({"1", "0", "0", "0", "1", "1"}));
    EXPECT_EQ(app.run.SelectedEmployeeIndex, 0);

    // Opened again, the dialog shows what the terminal took.
    EXPECT_EQ(tickedOnOpening(), QStringList({"Enabled", "PAID BREAK", "TRANSFER"}));

    // A later save of the window keeps what the dialog stored.
    type("txtName", "Face Front");
    click("cmdSave");
    EXPECT_TRUE(closed()) << boxes().join('\n').toStdString();
    EXPECT_EQ(storedDirections(), QStringList({"1", "0", "0", "0", "1", "1"}));
}

// A Send the terminal refuses stores nothing: the file, the clock table and the dialog opened
// again keep the settings the terminal took before.
TEST_F(DirectionWizardTest, ATerminalThatFailsGetsTheCommandBoxAndNothingIsStored) {
    openSite({{"POST /device/setAttendanceStatus", QJsonObject{{"status", 500}, {"from", 2}}}});
    dialogs.queueAnswer(platform::MsgBoxAnswer::Yes);
    send({"CLOCK OUT"});
    ASSERT_EQ(storedDirections(), QStringList({"0", "0", "1", "0", "0", "0"}));

    send({"Enabled", "CLOCK IN"});
    EXPECT_EQ(face.journal().size(), 2);
    ASSERT_FALSE(dialogs.asked().empty());
    const auto& last = dialogs.asked().back();
    EXPECT_EQ(last.title, "TimeClock Command");
    EXPECT_TRUE(last.text.startsWith("Sorry Time Clock command failed.\r\nPlease check "))
        << last.text.toStdString();
    EXPECT_EQ(storedDirections(), QStringList({"0", "0", "1", "0", "0", "0"}));
    EXPECT_FALSE(app.ClockTable[1].ClockInKey);
    EXPECT_TRUE(app.ClockTable[1].ClockOutKey);

    EXPECT_EQ(tickedOnOpening(), QStringList{"CLOCK OUT"});
}

// Opened while work holds the run gate: a start from the dialog's own loop is refused.
TEST_F(DirectionWizardTest, ItsLoopRefusesAStartWhileWorkHoldsTheGate) {
    openSite();
    dialogs.queueAnswer(platform::MsgBoxAnswer::Yes);
    const state::RunGate::Hold work(app.runGate);
    EXPECT_EQ(refusesStartInModalLoop(app.runGate, [&] { click("cmdDirectionSettings"); }),
              std::optional(true));
}

TEST_F(DirectionWizardTest, PendingEditsAreSavedFirstOrNothingOpens) {
    openSite();
    type("txtName", "Renamed");
    dialogs.queueAnswer(platform::MsgBoxAnswer::No);
    click("cmdDirectionSettings");
    EXPECT_EQ(storedClocks().value(1).value(Field::Name), "Face");
    EXPECT_TRUE(face.journal().isEmpty());

    dialogs.queueAnswer(platform::MsgBoxAnswer::Yes);
    send({"CLOCK OUT"});
    EXPECT_EQ(storedClocks().value(1).value(Field::Name), "Renamed");
    EXPECT_EQ(storedDirections(), QStringList({"0", "0", "1", "0", "0", "0"}));
    EXPECT_EQ(face.journal().size(), 1);
}

} // namespace
} // namespace kl::test

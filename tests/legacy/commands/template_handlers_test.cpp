/*
 * Runs the template handlers of the legacy branch one request and reply at a time, with no clock
 * behind them. `answer` sets the request code and hands a reply payload to the handler, which sets
 * the message line, `learned`, `outcome` and `last`. `blnReadPacketFromBioFile` reads the
 * BioImages folder into `employee` and `templateText`: by card and finger for plain templates, or
 * by card alone for the encrypted ANSI378+ profiles. `ArchiveExchange` walks the archive place
 * through Poll, Count, Templates and FinalNotice by feeding it replies in that order, with
 * `archive.step()` and `archive.nextRequest()` showing where it stands.
 */
#include "handler_test_support.h"

#include <unistd.h>

#include <functional>

#include <QFile>

#include "device_common/template_file_reader.h"
#include "legacy/commands/template_archive.h"
#include "settings/credential_crypt.h"

namespace {

using kl::legacy::link::ArchivePlace;
using kl::model::CommandCode;
using Step = ArchivePlace::Step;

// Command codes the handlers are looked up by. The simulator tests show the request codes they map
// to, such as 27 DFT, 28 UFD, 30 TAR and 35 FIR; the archive, 17, sends HYG, FIR, DFT and INV in
// turn.
constexpr CommandCode Archive = 17;
constexpr CommandCode Delete = 26;
constexpr CommandCode Retrieve = 27;
constexpr CommandCode Send = 28;
constexpr CommandCode Available = 30;
constexpr CommandCode SetStatus = 31;
constexpr CommandCode NotAvailable = 33;
constexpr CommandCode NotValid = 34;
constexpr CommandCode Info = 35;

// A template of 348 bytes as the clock sends it: 696 hex digits.
QByteArray plainTemplate(char digit) {
    // 696 digits decode to 348 bytes, and the reply line reports half the digit count, so this
    // reads "348 bytes".
    return QByteArray(696, digit);
}

class TemplateHandlers : public kl::test::HandlerTest {
protected:
    // The request code is set before the reply because the answer lines end with it (for example
    // "- TAR"). The archive also decides by it which step a reply belongs to: an HYG reply is read
    // as a poll whatever step was left.
    QString answer(CommandCode command, const QString& code, const QByteArray& payload) {
        requestCode = code;
        return reply(command, payload);
    }
    void writeTemplate(const QString& name, const QByteArray& bytes) const {
        folder.writeFile("data/BioImages/" + name, bytes);
    }
    // The templates handed to the program's template files, each as "<card>_<finger>:<text>".
    QStringList keptTemplates() const {
        // The finger index here is the zero-based one kept in the files. A retrieve with
        // templateIndex 1 is asked on the wire as "30:2" but kept as "30_1".
        QStringList kept;
        for (const auto& file : services.data.templateFiles)
            kept << file.cardNumber + "_" + QString::number(file.fingerIndex) + ":" +
                        file.templateText;
        return kept;
    }
    QString encryptedProfile(const QString& profile) {
        // Encrypts the profile the way the reader expects to decrypt it, so the profile tests go
        // through the real decryption.
        return kl::settings::strProfileEncryption(services.keys, services.errors, profile, true);
    }
    // The read as the legacy handlers make it, on the employee in transfer, for the template
    // the command is about, into `templateText`.
    bool blnReadPacketFromBioFile(const QString& userNumber) {
        return kl::device_common::blnReadPacketFromBioFile(
            services.settings, services.keys, services.errors,
            {userNumber, inputs.templateType, inputs.templateIndex}, employee, templateText);
    }

    // Outputs of the read. Tests preset them ("before", an old pin, a stale image) to show what a
    // read replaces and what a failed read leaves untouched.
    kl::model::EmployeeRecord employee;
    QString templateText;
};

TEST_F(TemplateHandlers, SingleRequestsCarryTheUserAndEndTheRunWhenRefused) {
    inputs.templateUserId = 30;
    services.data.employeeList.resize(2);
    services.data.employeeList[1].Status = "1";
    inputs.selectedEmployeeIndex = 1;
    // availableWhenAccepted is what an ACK leaves in templateAvailable: 1 for TAR and SBS, 0 for
    // the rest. A NACK always leaves 0 and ends the run.
    const struct {
        CommandCode command;
        const char* code;
        QString payload;
        QString accepted;
        QString refused;
        qint16 availableWhenAccepted;
    } cases[] = {
        {Delete, "DET", "30", "Delete biometric Image OK - DET",
         "Delete biometric Image failed -DET", 0},
        {Available, "TAR", "30", "Bio Image Available - TAR", "Bio Image not Available -TAR", 1},
        {SetStatus, "SBS", "30,1", "Set Bio Status - SBS", "Set Bio Status not Available -SBS", 1},
        {NotAvailable, "INA", "", "Unavailable Biometric Image OK - INA",
         "Unavailable Biometric Image failed -INA", 0},
        {NotValid, "INV", "30", "Available Biometric Image OK - INV",
         "Available Biometric Image failed -INV", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(payload(c.command), c.payload);
        // Both are cleared for each case, so a flag set by the previous command cannot pass for
        // this one's.
        outcome = {};
        learned = {};
        EXPECT_EQ(answer(c.command, c.code, "ACK"), "Clock # 1.1 - " + c.accepted);
        EXPECT_EQ(learned.templateAvailable.value_or(0), c.availableWhenAccepted);
        EXPECT_FALSE(outcome.endsRun);
        EXPECT_EQ(answer(c.command, c.code, "NACK"), "Clock # 1.1 - " + c.refused);
        EXPECT_EQ(learned.templateAvailable.value_or(0), 0);
        EXPECT_TRUE(outcome.endsRun);
    }
}

TEST_F(TemplateHandlers, ImageInfoGivesCountAndFormat) {
    inputs.templateType = "old";
    inputs.templateUserId = 30;
    EXPECT_EQ(payload(Info), "30");
    EXPECT_EQ(learned.templateType, QString());

    // The part before "~" is the format, shown in parentheses and recorded. The number after the
    // last colon is the count, 2 here.
    EXPECT_EQ(answer(Info, "FIR", "ANSI378~ANSI378:2"),
              "Clock # 1.1 - (ANSI378)Biometric Images(2) available ");
    EXPECT_EQ(learned.templateType, QStringLiteral("ANSI378"));
    EXPECT_EQ(learned.templateCount, 2);
    EXPECT_EQ(learned.templateAvailable.value_or(0), 1);

    // The type is cleared so this case shows that a reply without a "~" format part records no
    // type, while the count 3 is still taken.
    learned.templateType = QString();
    EXPECT_EQ(answer(Info, "FIR", "ANSI378:3"), "Clock # 1.1 - Biometric Images(3) available ");
    EXPECT_EQ(learned.templateType, QString());
    EXPECT_EQ(learned.templateCount, 3);

    // A NACK in place of the count reads as no image being available.
    EXPECT_EQ(answer(Info, "FIR", "ANSI378~NACK"),
              "Clock # 1.1 - Unavailable Biometric Image - FIR");
}

TEST_F(TemplateHandlers, RetrievedTemplateIsKeptAndStampsTheChange) {
    inputs.templateUserId = 30;
    inputs.templateIndex = 1;
    // The index is sent one-based, so finger 1 is asked as "30:2".
    EXPECT_EQ(payload(Retrieve), "30:2");
    EXPECT_EQ(answer(Retrieve, "DFT", plainTemplate('A')),
              "Clock # 1.1 -  Received Template (348 bytes)");
    EXPECT_EQ(keptTemplates(), QStringList{"30_1:" + QString(696, 'A')});
    EXPECT_EQ(learned.templateAvailable.value_or(0), 1);
    EXPECT_TRUE(last.endsExchange);
    // Each kept template stamps the change once; the refused case below leaves the stamp count at
    // 0.
    EXPECT_EQ(services.data.templateStamps, 1);
}

TEST_F(TemplateHandlers, OddTemplateLengthShowsHalfAByte) {
    // 697 digits halve to 348.5, showing that the length is reported from the digit count and not
    // from decoded bytes.
    EXPECT_EQ(answer(Retrieve, "DFT", QByteArray(697, '1')),
              "Clock # 1.1 -  Received Template (348.5 bytes)");
}

TEST_F(TemplateHandlers, RefusedOrUnkeptTemplateEndsTheTransfer) {
    EXPECT_EQ(answer(Retrieve, "DFT", "NACK"), "Clock # 1.1 -   Received NACK");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_EQ(learned.templateAvailable.value_or(0), 0);

    // A template the program's files do not keep (a plain one must be 348 or 2,488 bytes).
    services.data.refuseTemplateFiles = true;
    EXPECT_EQ(answer(Retrieve, "DFT", "0FA3"),
              "Clock # 1.1 -  Received Template (2 bytes)  Transmission Fail: Terminated Download");
    EXPECT_EQ(learned.templateAvailable.value_or(0), 0);
    EXPECT_EQ(services.data.templateStamps, 0);
}

TEST_F(TemplateHandlers, SentTemplateCarriesTheFileAsHexDigits) {
    inputs.templateUserId = 30;
    inputs.templateIndex = 0;
    inputs.templateCount = 2;
    inputs.templateType = "ANSI378";
    // File names are "<card>_<finger>_<format>.tem". The two bytes 0F A3 go out as "0FA3" after
    // "user:finger+1-count", giving "30:1-2,0FA3".
    writeTemplate("30_0_ANSI378.tem", QByteArray("\x0F\xA3", 2));
    EXPECT_EQ(payload(Send), "30:1-2,0FA3");
    EXPECT_TRUE(progress.lines.contains("Clock # 1.1 - Uploading (ID#30) Biometric Template...."));

    requestCode = "UFD";
    EXPECT_EQ(reply(Send, "ACK"), "Clock # 1.1 - Sent Biometric Template (ID#30) OK - UFD");
    EXPECT_TRUE(outcome.accepted);
    EXPECT_EQ(reply(Send, "NACK"), "Clock # 1.1 - Sending Biometric Template (ID#30) failed -UFD");
    EXPECT_TRUE(outcome.endsRun);
}

TEST_F(TemplateHandlers, TemplateWithoutItsFileIsNotSent) {
    inputs.templateUserId = 30;
    inputs.templateType = "ANSI378";
    // Only a file for finger 1 exists, which is not the template the inputs ask for. The payload
    // comes back empty, the run is ended, and the audit names the formatting problem.
    writeTemplate("30_1_ANSI378.tem", "\x01");
    bool endsRun = false;
    EXPECT_TRUE(payload(Send, &endsRun).isEmpty());
    EXPECT_TRUE(endsRun);
    EXPECT_TRUE(auditLog().contains("Formating problem in setting extra command details"));
}

TEST_F(TemplateHandlers, TemplateFileIsFoundByTheBeginningOfItsName) {
    inputs.templateIndex = 1;
    // The name matches by prefix and regardless of case: "30_1.TEM.old" is taken for card 30,
    // finger 1, and bytes 12 34 read as "1234".
    writeTemplate("30_1.TEM.old", "\x12\x34");
    ASSERT_TRUE(blnReadPacketFromBioFile("30"));
    EXPECT_EQ(templateText, "1234");
}

// The archive lies in the data folder, which others may write in when it is shared: a
// template that is not the user's own plain file is refused and named, and nothing is sent.
TEST_F(TemplateHandlers, OnlyTheUsersOwnTemplateFileIsRead) {
    const QString path = folder.filePath("data/BioImages/30_0.tem");
    // The path is encoded once for the POSIX calls (chown and link) the cases use.
    const QByteArray encoded = QFile::encodeName(path);
    const struct {
        const char* name;
        std::function<void()> plant;
        const char* why;
    } cases[] = {
        {"another user's",
         [&] {
             writeTemplate("30_0.tem", "\x12\x34");
             ASSERT_EQ(::chown(encoded.constData(), 12345, 12345), 0);
         },
         "belongs to another user"},
        {"a link to a private file",
         [&] {
             folder.writeFile("private.csv", "secret");
             ASSERT_TRUE(QFile::link(folder.filePath("private.csv"), path));
         },
         "symbolic link"},
        {"a second name of a private file",
         [&] {
             folder.writeFile("private.csv", "secret");
             ASSERT_EQ(::link(QFile::encodeName(folder.filePath("private.csv")).constData(),
                              encoded.constData()),
                       0);
         },
         "hard link"},
    };
    inputs.templateUserId = 30;
    inputs.templateIndex = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both files are removed first, so a link or file planted by the previous case cannot
        // satisfy this one.
        QFile::remove(path);
        QFile::remove(folder.filePath("private.csv"));
        // A refused read must leave templateText as it was, must name the path and the reason in
        // the audit, and must send nothing.
        templateText = "before";
        c.plant();
        EXPECT_FALSE(blnReadPacketFromBioFile("30"));
        EXPECT_EQ(templateText, "before");
        const QString audit = QString::fromLatin1(auditLog());
        EXPECT_TRUE(audit.contains("Refused " + path) && audit.contains(c.why))
            << audit.toStdString();
        EXPECT_TRUE(payload(Send).isEmpty());
    }
}

TEST_F(TemplateHandlers, ProfileFileFillsTheEmployeeInTransfer) {
    // ANSI378+ profiles are kept one per card, named "<card>_ANSI378+.tem", as one encrypted line;
    // the trailing CRLF is read past.
    inputs.templateType = "ANSI378+";
    employee.Pin = "old pin";
    employee.BioTemplateImage[3] = "another employee's";
    const QString profile =
        R"({"CardID":"30","SpecialUser":"Y","Type":"1",)"
        R"("RegisteredFingers":2,"BioTemplates":[{"Image":"A"},{"Image":"B"}]})";
    writeTemplate("30_ANSI378+.tem", encryptedProfile(profile).toLatin1() + "\r\n");

    ASSERT_TRUE(blnReadPacketFromBioFile("30"));

    // The employee is refilled from the profile, not merged. The old pin is emptied, the stale
    // image in slot 3 is gone, the six image slots take the two images in order, and the decrypted
    // text lands in both ProfileText and templateText.
    EXPECT_EQ(employee.CardId, "30");
    EXPECT_EQ(employee.Pin, "");
    EXPECT_TRUE(employee.SpecialUser);
    EXPECT_EQ(employee.UserType, "1");
    EXPECT_EQ(employee.Ansi378PlusCount, 2);
    EXPECT_EQ(employee.BioTemplateImage, (std::array<QString, 6>{"A", "B", "", "", "", ""}));
    EXPECT_EQ(employee.ProfileText, profile);
    EXPECT_EQ(templateText, profile);
}

TEST_F(TemplateHandlers, ProfileThatIsNoObjectLeavesTheEmployee) {
    inputs.templateType = "ANSI378+";
    employee.CardId = "77";
    // Text that decrypts but is no JSON object still reads as success. templateText holds it, and
    // the employee keeps its card 77.
    writeTemplate("30_ANSI378+.tem", encryptedProfile("not json").toLatin1());
    ASSERT_TRUE(blnReadPacketFromBioFile("30"));
    EXPECT_EQ(employee.CardId, "77");
    EXPECT_EQ(templateText, "not json");
}

TEST_F(TemplateHandlers, ProfileWithMoreTemplatesThanPlacesIsAReportedFailure) {
    inputs.templateType = "ANSI378+";
    templateText = "before";
    // Seven images against six slots make the read fail: templateText stays "before", and the
    // audit names the function.
    const QString profile = R"({"CardID":"30","RegisteredFingers":7,"BioTemplates":[)"
                            R"({"Image":"1"},{"Image":"2"},{"Image":"3"},{"Image":"4"},)"
                            R"({"Image":"5"},{"Image":"6"},{"Image":"7"}]})";
    writeTemplate("30_ANSI378+.tem", encryptedProfile(profile).toLatin1());
    EXPECT_FALSE(blnReadPacketFromBioFile("30"));
    EXPECT_EQ(templateText, "before");
    EXPECT_TRUE(auditLog().contains("blnReadPacketFromBioFile()"));
}

class ArchiveExchange : public TemplateHandlers {
protected:
    ArchiveExchange() {
        // The exchange starts the archive at its poll, whatever an earlier clock left.
        archive.moveTo(Step::FinalNotice);
        // begin() must bring the archive back to Poll from FinalNotice; the tests below rely on
        // the first reply being read as a poll. The archive command itself carries no payload:
        // each request comes from archive.nextRequest().
        archive.begin();
        EXPECT_TRUE(payload(Archive).isEmpty());
    }
};

TEST_F(ArchiveExchange, FetchesEveryTemplateOfANewRegistration) {
    EXPECT_TRUE(archive.pending());
    // "WJR:30:2" is a new registration of card 30 with 2 templates, so the archive moves to Count
    // and asks FIR.
    EXPECT_EQ(answer(Archive, "HYG", "WJR:30:2"),
              "Clock # 1.1 - Archive Request (Template Available ID:30_2)");
    EXPECT_EQ(archive.step(), Step::Count);
    EXPECT_EQ(answer(Archive, "FIR", "ANSI378:2"),
              "Clock # 1.1 - Biometric Images(2) available - FIR");
    EXPECT_EQ(archive.step(), Step::Templates);
    // With a count of 2, two DFT replies are taken before FinalNotice. They are kept as fingers 0
    // and 1.
    EXPECT_EQ(answer(Archive, "DFT", plainTemplate('1')),
              "Clock # 1.1 -  Received Template (348 bytes)");
    EXPECT_EQ(answer(Archive, "DFT", plainTemplate('2')),
              "Clock # 1.1 -  Received Template (348 bytes)");
    EXPECT_EQ(archive.step(), Step::FinalNotice);
    // The INV acknowledgement gives an empty line and returns to Poll without ending the exchange.
    // Its reply clears justRegistered.
    EXPECT_EQ(answer(Archive, "INV", "ACK"), "Clock # 1.1 - ");
    EXPECT_EQ(archive.step(), Step::Poll);
    EXPECT_FALSE(last.endsExchange);
    EXPECT_EQ(learned.justRegistered, false);
    // The exchange asks the next poll.
    EXPECT_EQ(archive.nextRequest()->code, "HYG");
    // A poll answered without a registration is what ends the exchange.
    EXPECT_EQ(answer(Archive, "HYG", "ACK"), "Clock # 1.1 - Archive Request ()");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_FALSE(archive.nextRequest());

    EXPECT_EQ(keptTemplates(),
              (QStringList{"30_0:" + QString(696, '1'), "30_1:" + QString(696, '2')}));
}

TEST_F(ArchiveExchange, PollRepliesWithoutANewRegistrationEndIt) {
    // NACK reads as no archive support. "WJR:30" without a count reads as a template error and
    // leaves no registration.
    EXPECT_EQ(answer(Archive, "HYG", "NACK"), "Clock # 1.1 - Archive Request (NOT SUPPORTED)");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_EQ(answer(Archive, "HYG", "WJR:30"),
              "Clock # 1.1 - Archive Request (Template Error ID:30)");
    EXPECT_TRUE(last.endsExchange);
    EXPECT_EQ(learned.justRegistered, false);
    EXPECT_FALSE(archive.registered());
}

TEST_F(ArchiveExchange, LastOfSeveralRegistrationsIsFetched) {
    // With several registrations in one reply, every one is shown, but only the last (card 31) is
    // recorded and asked next.
    EXPECT_EQ(answer(Archive, "HYG", "WJR:30:2~WJR:31:1"),
              "Clock # 1.1 - Archive Request (Template Available ID:30_2, Template Available "
              "ID:31_1)");
    EXPECT_EQ(learned.templateUserId, 31);
    EXPECT_EQ(archive.nextRequest()->payload, "31");
    EXPECT_FALSE(last.endsExchange);
}

TEST_F(ArchiveExchange, CountWithATrailingSeparatorFetchesOneTemplate) {
    answer(Archive, "HYG", "WJR:30:2");
    // The count 2 followed by a separator is taken as one template: a single DFT reply moves on to
    // FinalNotice.
    answer(Archive, "FIR", "ANSI378:2~");
    EXPECT_EQ(archive.step(), Step::Templates);
    answer(Archive, "DFT", plainTemplate('1'));
    EXPECT_EQ(archive.step(), Step::FinalNotice);
}

TEST_F(ArchiveExchange, EmptyReplyChangesNothing) {
    answer(Archive, "HYG", "WJR:30:2");
    // An empty reply only gives the failure line; the step stays at Count and the registration
    // stays.
    EXPECT_EQ(rawReply(Archive, {}), "Clock # 1.1 - Archive request failed. ");
    EXPECT_EQ(archive.step(), Step::Count);
    EXPECT_TRUE(archive.registered());
}

// A clock that keeps refusing a template, or never gives a count, cannot hold the exchange
// for ever: after the third such reply nothing further is asked.
TEST_F(ArchiveExchange, RepeatedRefusalsEndTheExchange) {
    const struct {
        const char* name;
        const char* code;
        QByteArray payload;
        Step step;
    } cases[] = {{"RefusedTemplate", "DFT", "NACK", Step::Templates},
                 {"NoCount", "FIR", "ANSI378", Step::Count}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answer(Archive, "HYG", "WJR:30:2");
        if (c.step == Step::Templates)
            answer(Archive, "FIR", "ANSI378:2");
        // The loop gives MaxRepeats - 1 refusals, each leaving the step and justRegistered as they
        // were. The next refusal abandons the archive back at Poll. The next case starts with a
        // fresh HYG.
        for (int repeat = 1; repeat < ArchivePlace::MaxRepeats; ++repeat) {
            answer(Archive, c.code, c.payload);
            EXPECT_EQ(archive.step(), c.step);
            EXPECT_EQ(learned.justRegistered, true);
        }
        EXPECT_TRUE(answer(Archive, c.code, c.payload).endsWith("  Archive request abandoned"));
        EXPECT_EQ(learned.justRegistered, false);
        EXPECT_FALSE(archive.nextRequest());
        EXPECT_TRUE(last.endsExchange);
        EXPECT_EQ(archive.step(), Step::Poll);
    }
}

TEST_F(ArchiveExchange, RefusedFinalNoticeEndsItReadyForTheNextClock) {
    answer(Archive, "HYG", "WJR:30:1");
    answer(Archive, "FIR", "ANSI378:1");
    answer(Archive, "DFT", plainTemplate('1'));
    // A refused final notice gives the same empty line as an accepted one, but ends the archive
    // with nothing further to ask.
    EXPECT_EQ(answer(Archive, "INV", "NACK"), "Clock # 1.1 - ");
    EXPECT_EQ(learned.justRegistered, false);
    EXPECT_FALSE(archive.nextRequest());
    EXPECT_EQ(archive.step(), Step::Poll);
}

TEST_F(ArchiveExchange, PollReplyIsReadAsOneWhateverStateWasLeft) {
    // Even from Templates, an HYG reply is read as a new poll and goes to Count for the new card.
    archive.moveTo(Step::Templates);
    EXPECT_EQ(answer(Archive, "HYG", "WJR:31:1"),
              "Clock # 1.1 - Archive Request (Template Available ID:31_1)");
    EXPECT_EQ(archive.step(), Step::Count);
}

// What a reply recorded for the program is no place the next request or file is taken from.
TEST_F(ArchiveExchange, AFindingRecordedAfterTheRegistrationDoesNotSteerTheArchive) {
    answer(Archive, "HYG", "WJR:30:1");
    // Changing the recorded user after the poll must not redirect the fetch: the template is still
    // kept under card 30.
    learned.templateUserId = 77;
    answer(Archive, "FIR", "ANSI378:1");
    answer(Archive, "DFT", plainTemplate('1'));
    EXPECT_EQ(keptTemplates(), QStringList{"30_0:" + QString(696, '1')});
}

} // namespace

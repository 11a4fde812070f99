#pragma once

#include <functional>
#include <memory>
#include <vector>

#include <QString>

namespace kl::windows::factory_tools {

// One named object of a label template; printing shows its text.
struct LabelField {
    QString name;
    QString Text;
};

// The label printer as the label window drives it: open a template, set its fields' texts,
// then print one job of copies. One document serves one print action.
class LabelDocument {
public:
    virtual ~LabelDocument() = default;

    // Reads the template at `templatePath`; false when it is missing or holds no field.
    virtual bool Open(const QString& templatePath) = 0;
    // The open template's field called `name`, or nullptr when it has none.
    virtual LabelField* GetObject(const QString& name) = 0;
    // Begins a print job called `documentName`; false when the printer cannot take it.
    virtual bool StartPrint(const QString& documentName, int options) = 0;
    // Prints `copies` copies of the label into the job begun.
    virtual bool PrintOut(int copies, int options) = 0;
    // Ends the job and hands it to the printer; false when it could not be finished.
    virtual bool EndPrint() = 0;
    // Forgets the template.
    virtual void Close() = 0;
    // Why the last operation failed.
    virtual QString lastError() const = 0;
};

using LabelDocumentFactory = std::function<std::unique_ptr<LabelDocument>()>;

// Where printed labels go: the named printer (the system's default when empty) or, when
// `pdfFolder` is set, one PDF file per job in that folder ("label1.pdf", "label2.pdf", ...).
struct LabelPrintTarget {
    QString printerName;
    QString pdfFolder;
};

// A label template (.lbx) is a text file with one field name per line, in print order; blank
// lines and lines starting with "#" are passed over. Printing lays the fields' texts out top
// to bottom on a label 62 mm wide, one line per field.
class QtLabelDocument final : public LabelDocument {
public:
    explicit QtLabelDocument(LabelPrintTarget target);
    ~QtLabelDocument() override;

    bool Open(const QString& templatePath) override;
    LabelField* GetObject(const QString& name) override;
    bool StartPrint(const QString& documentName, int options) override;
    bool PrintOut(int copies, int options) override;
    bool EndPrint() override;
    void Close() override;
    QString lastError() const override { return m_lastError; }

private:
    struct Job;
    bool fail(const QString& why);

    LabelPrintTarget m_target;
    std::vector<LabelField> m_fields;
    std::unique_ptr<Job> m_job;
    QString m_lastError;
};

} // namespace kl::windows::factory_tools

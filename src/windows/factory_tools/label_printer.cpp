/*
 * Implements LabelDocument on Qt printing. Open reads field names from a template, and GetObject
 * hands out a field for the caller to fill. StartPrint, PrintOut and EndPrint then run one job
 * through a QPrinter and QPainter kept in a Job. The calls must come in that order: PrintOut and
 * EndPrint refuse to work when no job has started. Every failure goes through fail, which stores
 * the reason for lastError and returns false.
 */
#include "windows/factory_tools/label_printer.h"

#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextStream>

namespace kl::windows::factory_tools {

using namespace Qt::StringLiterals;

namespace {

// Page measures: a label with n fields is 62 mm wide and 4 + 8n mm tall. For example, five fields
// give 44 mm and two give 20 mm.
constexpr qreal LabelWidthMm = 62.0;
constexpr qreal LineHeightMm = 8.0;
constexpr qreal MarginMm = 2.0;

constexpr int MaxPdfFiles = 9999;

// The first "label<n>.pdf" not yet in `folder`, so that no earlier label is overwritten;
// empty when every number up to MaxPdfFiles is taken.
QString nextPdfPath(const QString& folder) {
    const QDir dir(folder);
    // Example: with label1.pdf and label2.pdf present, this returns label3.pdf. Numbers are tried
    // upward from 1 each time, so a gap left by a deleted file is filled first.
    for (int number = 1; number <= MaxPdfFiles; ++number) {
        const QString path = dir.filePath(u"label%1.pdf"_s.arg(number));
        if (!QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

// The printer is declared before the painter, so the painter is destroyed first and never outlives
// the device it paints on. pagePrinted tells PrintOut whether the next copy needs a new page.
struct QtLabelDocument::Job {
    QPrinter printer{QPrinter::HighResolution};
    QPainter painter;
    bool pagePrinted = false;
};

QtLabelDocument::QtLabelDocument(LabelPrintTarget target) : m_target(std::move(target)) {}

QtLabelDocument::~QtLabelDocument() {
    // Ends a painter that is still active, as when a job was started and never ended.
    if (m_job && m_job->painter.isActive())
        m_job->painter.end();
}

bool QtLabelDocument::fail(const QString& why) {
    m_lastError = why;
    return false;
}

bool QtLabelDocument::Open(const QString& templatePath) {
    // Cleared first, so a failed open leaves no fields from an earlier template.
    m_fields.clear();
    QFile file(templatePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return fail(u"The label template "_s + templatePath + u" cannot be read."_s);
    QTextStream in(&file);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Lines are trimmed first, so an indented "#" line is passed over too. Duplicate names
        // each get a line, but GetObject finds only the first, so later duplicates print blank.
        if (!line.isEmpty() && !line.startsWith(u'#'))
            m_fields.push_back({line, {}});
    }
    if (m_fields.empty())
        return fail(u"The label template "_s + templatePath + u" names no field."_s);
    return true;
}

LabelField* QtLabelDocument::GetObject(const QString& name) {
    for (LabelField& field : m_fields)
        if (field.name == name)
            return &field;
    return nullptr;
}

bool QtLabelDocument::StartPrint(const QString& documentName, int /*options*/) {
    // Each start makes a new Job and replaces any earlier one.
    m_job = std::make_unique<Job>();
    QPrinter& printer = m_job->printer;
    if (!m_target.pdfFolder.isEmpty()) {
        const QString path = nextPdfPath(m_target.pdfFolder);
        if (path.isEmpty())
            return fail(u"No free label file name in "_s + m_target.pdfFolder + u"."_s);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
    } else {
        if (!m_target.printerName.isEmpty())
            printer.setPrinterName(m_target.printerName);
        if (!printer.isValid())
            return fail(u"No label printer is available."_s);
    }
    printer.setDocName(documentName);
    const qreal height = 2 * MarginMm + LineHeightMm * static_cast<qreal>(m_fields.size());
    printer.setPageSize(QPageSize(QSizeF(LabelWidthMm, height), QPageSize::Millimeter));
    printer.setPageMargins(QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm),
                           QPageLayout::Millimeter);
    // Only a painter that has begun counts as a started job for PrintOut and EndPrint.
    if (!m_job->painter.begin(&printer))
        return fail(u"The label printer did not start the job."_s);
    return true;
}

bool QtLabelDocument::PrintOut(int copies, int /*options*/) {
    if (!m_job || !m_job->painter.isActive())
        return fail(u"No print job was started."_s);
    QPainter& painter = m_job->painter;
    const QRectF page = m_job->printer.pageRect(QPrinter::DevicePixel);
    // The printable rectangle, inside the 2 mm margins, is split evenly among the fields in device
    // pixels. With a page of 4 + 8n mm, each line comes to about 8 mm.
    const qreal lineHeight = page.height() / static_cast<qreal>(m_fields.size());
    QFont font = painter.font();
    font.setPointSizeF(10);
    painter.setFont(font);
    for (int copy = 0; copy < copies; ++copy) {
        // The first copy goes on the page that begin() opened. Each later copy, in this call or a
        // later call in the same job, starts a new page first: three copies give draw, new page,
        // draw, new page, draw. Zero copies draw nothing and succeed.
        if (m_job->pagePrinted && !m_job->printer.newPage())
            return fail(u"The label printer did not take another label."_s);
        for (std::size_t line = 0; line < m_fields.size(); ++line)
            painter.drawText(
                QRectF(0, lineHeight * static_cast<qreal>(line), page.width(), lineHeight),
                Qt::AlignLeft | Qt::AlignVCenter, m_fields[line].Text);
        m_job->pagePrinted = true;
    }
    return true;
}

bool QtLabelDocument::EndPrint() {
    if (!m_job || !m_job->painter.isActive())
        return fail(u"No print job was started."_s);
    // The job is dropped before the result is checked, so a failed finish still leaves no job
    // behind.
    const bool finished = m_job->painter.end();
    m_job.reset();
    if (!finished)
        return fail(u"The label printer did not finish the job."_s);
    return true;
}

void QtLabelDocument::Close() {
    // Leaves any job as it is; EndPrint is what drops the job.
    m_fields.clear();
}

} // namespace kl::windows::factory_tools

/*
 * Run begins the painter, works out the page size in report pixels and starts the first page with
 * its headers. It then places the detail bands once per record and the summary bands last. Lay
 * first turns each band into items for the current record, sorted by top. Place then breaks pages
 * when needed and paints the items through Paint. StartPage and Place share the position y_, the
 * page count page_ and bodyTop_.
 */
#include "platform/widgets/QORReportRun.h"

#include <QPrinter>
#include <QTextLayout>
#include <algorithm>

#include "platform/dataset/QORDataSet.h"
#include "platform/dataset/QORField.h"

namespace {

constexpr double kReportDpi = 96;

bool Overlap(const QRectF& a, const QRectF& b) {
    return a.left() < b.right() && b.left() < a.right();
}

} // namespace

TQORReportRun::TQORReportRun(const TQORReport& report, QPrinter& printer)
    : report_(report), printer_(printer) {}

TQORReport::TResult TQORReportRun::Run(const TQORReport::TProgress& progress) {
    if (!painter_.begin(&printer_)) return TQORReport::TResult::DeviceFailed;
    // A 600 dpi printer gives scale 6.25, so one report pixel is 6.25 device pixels.
    scale_ = printer_.resolution() / kReportDpi;
    const QRectF area = printer_.pageLayout().paintRectPixels(printer_.resolution());
    // In report pixels: Letter with 12.7 mm margins leaves 7.5 by 10 inches, which is 720 wide and
    // 960 high.
    width_ = area.width() / scale_;
    pageHeight_ = area.height() / scale_;
    painter_.scale(scale_, scale_);

    const auto cancel = [this] {
        printer_.abort();
        painter_.end();
        return TQORReport::TResult::Cancelled;
    };
    // Started before any data is read, so headers and title print even with no dataset or an empty
    // one.
    StartPage();
    TDataSet* data = report_.DataSet();
    if (data != nullptr && data->Active()) {
        const int total = data->RecordCount();
        int printed = 0;
        // Called once with 0 before the first record, so a run can be cancelled before any detail
        // prints.
        if (progress && !progress(printed, total)) return cancel();
        for (data->First(); !data->Eof(); data->Next()) {
            PlaceAll(TQORBandKind::Detail);
            if (progress && !progress(++printed, total)) return cancel();
        }
    }
    PlaceAll(TQORBandKind::Summary);
    painter_.end();
    return TQORReport::TResult::Done;
}

void TQORReportRun::StartPage() {
    // A painter begun on a printer already has the first page open, so newPage is only needed from
    // the second page on.
    if (page_ > 0) printer_.newPage();
    ++page_;
    y_ = 0;
    for (const TQORBandKind kind :
         {TQORBandKind::PageHeader, TQORBandKind::Title, TQORBandKind::ColumnHeader}) {
        if (kind == TQORBandKind::Title && page_ > 1) continue;
        for (const TQORReportBand& band : report_.Bands()) {
            if (band.kind != kind) continue;
            const TLaidBand laid = Lay(band);
            for (const TItem& item : laid.items)
                Paint(item, y_);
            y_ += laid.height;
        }
    }
    bodyTop_ = y_;
}

void TQORReportRun::PlaceAll(TQORBandKind kind) {
    for (const TQORReportBand& band : report_.Bands())
        if (band.kind == kind) Place(Lay(band));
}

void TQORReportRun::Place(const TLaidBand& band) {
    const bool somethingOnPage = y_ > bodyTop_;
    // A band moves to a new page only if something is already below the headers, it does not fit,
    // and it would fit on an empty body. With page height 960, body top 100 and y 900, an 80-high
    // band moves, but a 900-high band stays and is split item by item.
    if (somethingOnPage && y_ + band.height > pageHeight_ && band.height <= pageHeight_ - bodyTop_)
        StartPage();
    // Items in top order; one that reaches below the page continues the band on a new page, with
    // itself at the top of the new page's body.
    double top = y_;
    double base = 0;
    // Lets the first item on an empty body be painted there even if it reaches past the page,
    // instead of starting another empty page.
    bool paintedHere = y_ > bodyTop_;
    for (const TItem& item : band.items) {
        if (paintedHere && top + item.box.bottom() - base > pageHeight_) {
            StartPage();
            top = y_;
            // From here item tops are measured from this item's top, which now sits at the new
            // body top.
            base = item.box.top();
        }
        Paint(item, top - base);
        paintedHere = true;
    }
    y_ = top + band.height - base;
}

TQORReportRun::TLaidBand TQORReportRun::Lay(const TQORReportBand& band) const {
    struct TGrowth {
        QRectF box;
        double growth;
    };
    std::vector<TGrowth> memos;
    std::vector<std::vector<QString>> memoLines;
    for (const TQORReportElement& element : band.elements) {
        if (element.kind != TQORReportElementKind::Memo || !element.enabled) continue;
        const QFont font = Font(element);
        memoLines.push_back(WrapLines(Text(element), font, element.box.width()));
        const double textHeight = memoLines.back().size() * QFontMetricsF(font, &printer_).lineSpacing();
        // Growth is the height the wrapped lines need beyond the box, never negative: 4 lines of
        // spacing 12 in a box 30 high give 18.
        memos.push_back({element.box, std::max(0.0, textHeight - element.box.height())});
    }
    // What lies below a memo and beside it moves down by the memo's growth (and by what moved the
    // memo itself, in the order the memos come).
    const auto shiftOf = [&memos](const QRectF& box) {
        double shift = 0;
        // An element moves by the largest growth of any memo that ends at or above its top and
        // shares some of its width.
        for (const TGrowth& memo : memos)
            if (box.top() >= memo.box.bottom() && Overlap(box, memo.box))
                shift = std::max(shift, memo.growth);
        return shift;
    };

    TLaidBand laid;
    double extra = 0;
    // memos and memoLines were filled in element order and skipped the same elements, so this
    // index walks them in step.
    std::size_t memo = 0;
    for (const TQORReportElement& element : band.elements) {
        if (!element.enabled) continue;
        const double shift = shiftOf(element.box);
        const QRectF box = element.box.translated(0, shift);
        TItem item{box, {}, Font(element), element.alignment};
        switch (element.kind) {
        case TQORReportElementKind::Image:
            item.image = element.image;
            laid.items.push_back(item);
            break;
        case TQORReportElementKind::Memo: {
            const double line = QFontMetricsF(item.font, &printer_).lineSpacing();
            double lineTop = box.top();
            for (const QString& text : memoLines[memo]) {
                // Each wrapped line becomes its own item, one line spacing high, so Place can
                // break a page between lines.
                item.box = QRectF(box.left(), lineTop, box.width(), line);
                item.text = text;
                laid.items.push_back(item);
                lineTop += line;
            }
            // The band grows to the lowest point any memo's growth reaches, shift included.
            extra = std::max(extra, shift + memos[memo].growth);
            ++memo;
            break;
        }
        default:
            item.text = Text(element);
            laid.items.push_back(item);
        }
        extra = std::max(extra, shift);
    }
    laid.height = band.height + extra;
    // Rules span the full printable width: one at the band's top and one at its grown bottom.
    if (band.lineAbove) laid.items.push_back({QRectF(0, 0, width_, 0), {}, {}, {}, {}, true});
    if (band.lineBelow) laid.items.push_back({QRectF(0, laid.height, width_, 0), {}, {}, {}, {}, true});
    // Stable, so items with equal tops keep element order; Place needs the items in top order to
    // split a band between pages.
    std::stable_sort(laid.items.begin(), laid.items.end(),
                     [](const TItem& a, const TItem& b) { return a.box.top() < b.box.top(); });
    return laid;
}

QFont TQORReportRun::Font(const TQORReportElement& element) const {
    QFont font(element.fontFamily);
    font.setStyleHint(element.fontFamily.contains("Times") ? QFont::Serif : QFont::SansSerif);
    // The painter scales by the printer's resolution over 96; the font is sized for the printer's
    // resolution, so it is shrunk by the same factor.
    font.setPointSizeF(element.pointSize / scale_);
    font.setBold(element.bold);
    return font;
}

QString TQORReportRun::Text(const TQORReportElement& element) const {
    switch (element.kind) {
    case TQORReportElementKind::DataField:
    case TQORReportElementKind::Memo: {
        TDataSet* data = report_.DataSet();
        // With no active dataset or no records, data fields and memos print empty without looking
        // up a field.
        if (data == nullptr || !data->Active() || data->IsEmpty()) return {};
        // A memo prints its text, not the placeholder a grid shows for it.
        const TField& field = data->FieldByName(element.fieldName);
        return QString::fromStdString(element.kind == TQORReportElementKind::Memo ? field.AsString()
                                                                                  : field.DisplayText());
    }
    case TQORReportElementKind::SystemDate:
        return element.text + TQORReport::DateText(report_.Date());
    case TQORReportElementKind::PageNumber:
        return element.text + QString::number(page_);
    default:
        return element.text;
    }
}

std::vector<QString> TQORReportRun::WrapLines(const QString& text, const QFont& font, double width) const {
    std::vector<QString> lines;
    QString plain = text;
    // Carriage returns are dropped so CRLF and LF text wrap alike.
    plain.remove('\r');
    for (const QString& paragraph : plain.split('\n')) {
        QTextLayout layout(paragraph, font, &printer_);
        QTextOption option;
        // Long words with no break point are split anywhere rather than overflowing the box.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines.push_back(paragraph.mid(line.textStart(), line.textLength()).trimmed());
        }
        layout.endLayout();
        // An empty paragraph adds an empty line, keeping blank lines between paragraphs.
        if (paragraph.isEmpty()) lines.emplace_back();
    }
    // Trailing empty lines take no room.
    while (!lines.empty() && lines.back().isEmpty())
        lines.pop_back();
    return lines;
}

void TQORReportRun::Paint(const TItem& item, double top) {
    const QRectF box = item.box.translated(0, top);
    if (item.rule) {
        painter_.setPen(QPen(Qt::black, 1));
        painter_.drawLine(box.topLeft(), box.topRight());
    } else if (!item.image.isNull()) {
        const QSizeF size = QSizeF(item.image.size()).scaled(box.size(), Qt::KeepAspectRatio);
        const QRectF target(box.center() - QPointF(size.width(), size.height()) / 2, size);
        painter_.drawImage(target, item.image);
    } else if (!item.text.isEmpty()) {
        painter_.setFont(item.font);
        painter_.setPen(Qt::black);
        // Vertically centred in its box, whatever horizontal alignment the element asked for.
        painter_.drawText(box, static_cast<int>(item.alignment | Qt::AlignVCenter), item.text);
    }
}

#pragma once
// Reads a PDF file back as text, one string per page, with poppler's pdftotext in layout mode (so
// that the texts of one printed line stay on one line of the answer). No file or no pdftotext
// gives no pages.
#include <QProcess>
#include <QString>
#include <QStringList>
#include <string>
#include <vector>

inline std::vector<std::string> QORPdfPages(const std::string& path) {
    QProcess tool;
    tool.start("pdftotext", {"-layout", "-enc", "UTF-8", QString::fromStdString(path), "-"});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return {};
    // Every page ends with a form feed.
    QStringList pages = QString::fromUtf8(tool.readAllStandardOutput()).split('\f');
    if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.removeLast();
    std::vector<std::string> result;
    for (const QString& page : pages)
        result.push_back(page.toStdString());
    return result;
}

// The lines of a page's text that are not blank, with the blanks around them removed.
inline std::vector<std::string> QORPdfLines(const std::string& page) {
    std::vector<std::string> lines;
    for (const QString& line : QString::fromStdString(page).split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(line.trimmed().toStdString());
    return lines;
}

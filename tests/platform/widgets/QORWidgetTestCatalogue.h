#pragma once
// A small catalogue for the window tests: the Details table with numbered entries, a database
// component on it and a live query with a data source, as the catalogue's main window has them.
#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "components/QORCatalogueDatabase.h"
#include "components/QORDatabase.h"
#include "components/QORLocalCursor.h"
#include "components/QORQuery.h"
#include "platform/dataset/QORDataSource.h"
#include "platform/dataset/QORField.h"
#include "tests/support/QORTestProcess.h"
#include "tests/support/QORTypeText.h"

// "Film 007": entries are numbered from 0, so title order is entry order.
inline std::string QORTestTitle(int number) {
    char title[16];
    std::snprintf(title, sizeof title, "Film %03d", number);
    return title;
}

inline const char* const kQORTestCategories[] = {"Drama", "Comedy", "Action"};

class TQORWidgetTestCatalogue : public ::testing::Test {
protected:
    static constexpr int kEntries = 300;

    TQORWidgetTestCatalogue() {
        const std::string path = dir_.File(kQORCatalogueFileName);
        QORCreateCatalogueDatabase(path);
        database_.SetDatabaseName("videos");
        database_.SetDatabaseFileName(path);
        database_.Open();
        database_.StartTransaction();
        {
            TQORLocalCursor cursor(*database_.Handle(), kQORCatalogueTableName);
            cursor.OpenTable(nullptr, nullptr, nullptr);
            const auto set = [&](const char* field, const std::string& text) {
                TQORVariant value;
                value.SetAsString(text);
                cursor.SetFieldValue(value, cursor.FieldDefs.IndexOfName(field), cursor.RecordBuffer.get(),
                                     true);
            };
            // Stored in reverse, so that storage order and title order differ.
            for (int i = kEntries - 1; i >= 0; --i) {
                cursor.InitRecordBuffer(cursor.RecordBuffer.get(), true);
                set("Title", QORTestTitle(i));
                set("Category", kQORTestCategories[i % 3]);
                set("Content", i % 2 ? "Movie" : "Documentary");
                EXPECT_EQ(cursor.Post(true), 0) << cursor.LastErrorText();
            }
        }
        database_.Commit(true);
        query_.SetName("Query1");
        query_.SetDatabaseName("videos");
        source_.SetDataSet(&query_);
    }
    ~TQORWidgetTestCatalogue() override {
        source_.SetDataSet(nullptr);
        query_.Close();
    }

    // Opens the main query on a live result of sql.
    void OpenLive(const std::string& sql) {
        query_.Close();
        query_.SetSQL({sql});
        query_.SetRequestLive(true);
        query_.Open();
    }

    // The stored value of one field of the entry with that title, read by a query of its own.
    std::string Stored(const std::string& title, const std::string& field) {
        TQORQuery check;
        check.SetDatabaseName("videos");
        check.SetSQL({"select * from details where Title = :t"});
        check.Params().ParamByName("t").SetAsString(title);
        check.Open();
        return check.IsEmpty() ? "<none>" : check.FieldByName(field).AsString();
    }

    std::string Current(const std::string& field) { return query_.FieldByName(field).AsString(); }

    TQORTempDir dir_;
    TQORDatabase database_;
    TQORQuery query_;
    TDataSource source_;
};

// Closes the next message box that opens and keeps its text and format.
class TQORMessageBoxWatch {
public:
    TQORMessageBoxWatch() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                Text = box->text();
                PlainText = box->textFormat() == Qt::PlainText;
                ++Shown;
                box->done(QMessageBox::Ok);
            }
        });
        timer_.start();
    }

    int Shown = 0;
    QString Text;
    bool PlainText = false;

private:
    QTimer timer_;
};

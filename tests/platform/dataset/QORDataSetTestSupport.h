#pragma once
// What the dataset framework's tests share: a people table of Id and Name (and a memo), filled with
// numbered records, and a data link that records what it hears.
#include <memory>
#include <string>
#include <vector>

#include "QORTestDataSet.h"
#include "platform/dataset/QORDataSource.h"

// Id (integer), Name (string 20), Notes (memo); record i (1-based) has Id i and Name "Name<i>".
inline std::unique_ptr<TTestDataSet> MakePeople(int count, const std::string& name = "People") {
    auto dataSet = std::make_unique<TTestDataSet>(
        std::vector<TTestColumn>{{"Id", ftInteger}, {"Name", ftString, 20}, {"Notes", ftMemo}});
    dataSet->SetName(name);
    dataSet->Open();
    for (int i = 1; i <= count; ++i)
        dataSet->AddStoredRecord({std::to_string(i), "Name" + std::to_string(i), std::nullopt});
    dataSet->First();
    return dataSet;
}

// The Ids of the records the link's window shows, in row order.
inline std::vector<int> WindowIds(TDataLink& link) {
    std::vector<int> ids;
    TDataSet& dataSet = *link.DataSet();
    const int saved = link.ActiveRecord();
    for (int row = 0; row < link.RecordCount(); ++row) {
        link.SetActiveRecord(row);
        ids.push_back(dataSet.FieldByName("Id").AsInteger());
    }
    link.SetActiveRecord(saved);
    return ids;
}

// A data link that notes every notification by name.
class TRecordingLink : public TDataLink {
public:
    std::vector<std::string> Heard;
    std::vector<int> Scrolls;

protected:
    void ActiveChanged() override { Heard.push_back(Active() ? "Active" : "Inactive"); }
    void DataSetChanged() override { Heard.push_back("DataSetChanged"); }
    void DataSetScrolled(int distance) override {
        Heard.push_back("DataSetScrolled");
        Scrolls.push_back(distance);
    }
    void RecordChanged(TField* field) override {
        Heard.push_back(field ? "RecordChanged " + field->FieldName() : "RecordChanged");
    }
    void EditingChanged() override { Heard.push_back(Editing() ? "Editing" : "NotEditing"); }
    void UpdateData() override { Heard.push_back("UpdateData"); }
};

#pragma once
// A scratch folder with the qor program at hand, and a catalogue database filled through it.
#include <fstream>
#include <string>

#include "tests/engine/disk/QORDiskTestSupport.h"
#include "tests/tools/qor/QORToolRunner.h"

class QorToolFixture : public TQORScratchFolderTest {
protected:
    RunResult Qor(const std::string& args) { return RunQor(args, folder_); }

    // A catalogue database of films: shared BLOB summaries, a few large ones, some without.
    std::string MakeCatalogue(const std::string& name, int films = 600,
                              const std::string& createOptions = "") {
        const std::string path = PathOf(name), csv = PathOf(name + ".csv");
        {
            std::ofstream out(csv, std::ios::binary);
            out << "Title,Category,Summary\r\n";
            for (int i = 0; i < films; ++i) {
                std::string summary;
                for (int n = i % 3 == 0 ? 0 : i % 50 == 1 ? 900 : 30; n > 0; --n)
                    summary += "Film " + std::to_string(i * n) + " ";
                out << "Film " << (i * 7919) % 600 << ",Category " << i % 7 << "," << summary << "\r\n";
            }
        }
        EXPECT_EQ(Qor("create --catalogue " + path + createOptions).status, 0);
        const RunResult imported = Qor("import " + path + " Details " + csv + PasswordOption(createOptions));
        EXPECT_EQ(imported.status, 0) << imported.err;
        return path;
    }
    // The file offset of a byte of a page's data area (4096-byte pages).
    static std::size_t DataOffset(std::int32_t pageNo, std::size_t offset) {
        return 380 + pageNo * 4096 + 40 + offset;
    }

private:
    // The --password-file part of create options, for the commands that open the file.
    static std::string PasswordOption(const std::string& createOptions) {
        const auto at = createOptions.find(" --password-file ");
        return at == std::string::npos ? "" : createOptions.substr(at);
    }
};

// The reader process's two guards on the host's side: the answer it hands back is decoded without
// trusting a byte of it, and the limits it puts on itself leave it unable to touch a file.
#include "host/cad/ImportWire.h"
#include "host/cad/ReaderLimits.h"
#include "host/core/DrawingLimits.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace ostrana;

namespace {

cad::ImportedFile SmallImport(int depth)
{
    cad::ImportedFile f;
    auto mesh = std::make_shared<Mesh>();
    mesh->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->triangles = {{0, 1, 2}};
    auto shape = std::make_shared<ExactShape>();
    shape->textSize = 3;
    shape->zlib = {1, 2, 3};
    f.parts.push_back({"part", mesh, shape});
    f.bodies.push_back({0, "body", Mat4::Translation({1, 2, 3}), 4});
    f.tree.name = "root";
    AssemblyNode* n = &f.tree;
    for (int i = 0; i < depth; ++i)
        n = &n->children.emplace_back(AssemblyNode{"level " + std::to_string(i + 1), {}, {}});
    n->bodies = {0};
    f.failedParts = {"sketch: it has no faces"};
    f.warnings = {"part \"part\": 1 of its 2 triangles were left out"};
    return f;
}

// Replaces the 8 bytes at `at` with v.
template <class T> std::string With(std::string bytes, size_t at, T v)
{
    std::memcpy(bytes.data() + at, &v, sizeof v);
    return bytes;
}

} // namespace

TEST(ImportWire, WhatIsEncodedDecodesAndDamageIsRefused)
{
    const cad::ImportedFile f = SmallImport(limits::MaxAssemblyDepth);
    const std::string bytes = cad::EncodeImport(f);
    cad::ImportedFile back;
    std::string why;
    ASSERT_TRUE(cad::DecodeImport(bytes, back, &why)) << why;
    EXPECT_EQ(cad::EncodeImport(back), bytes);
    EXPECT_EQ(back.bodies[0].placement.m[1][3], 2);
    EXPECT_EQ(back.parts[0].shape->zlib, f.parts[0].shape->zlib);
    EXPECT_EQ(back.warnings, f.warnings);

    // Offsets in the encoding of SmallImport: magic 8, part count 8, name length 8 + 4 bytes,
    // vertex count 8, the first x.
    const size_t partCount = 8, vertexCount = 8 + 8 + 8 + 4, firstX = vertexCount + 8;
    const size_t triangles = firstX + 9 * 8 + 8; // past the vertices and the triangle count
    const struct {
        const char* what;
        std::string bytes;
        const char* says;
    } cases[] = {
        {"a count that lies", With<uint64_t>(bytes, partCount, uint64_t{1} << 40), "count larger"},
        {"a vertex count that lies", With<uint64_t>(bytes, vertexCount, 1u << 30), "count larger"},
        {"a coordinate that is not a number", With(bytes, firstX, std::nan("")), "not a number"},
        {"a triangle past the vertices", With<uint32_t>(bytes, triangles, 3), "vertex that is not there"},
        {"trailing bytes", bytes + "x", "after the end"},
        {"one level too deep", cad::EncodeImport(SmallImport(limits::MaxAssemblyDepth + 1)), "nested deeper"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(cad::DecodeImport(c.bytes, back, &why)) << c.what;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.what << ": " << why;
        EXPECT_TRUE(back.parts.empty() && back.bodies.empty()) << c.what;
    }
    // Every cut is refused.
    for (size_t n = 0; n < bytes.size(); ++n)
        ASSERT_FALSE(cad::DecodeImport(std::string_view(bytes).substr(0, n), back, &why)) << n;
}

TEST(ReaderLimits, TheLimitedProcessWritesNoFile)
{
    support::TempFolder folder("ostrana-limits");
    const std::string kept = folder.Write("kept.txt", "the user's words");
    const std::string made = folder.File("made.txt");
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // In the child: limit, then try to cut, write and make files; report what got through.
        bool confined = false;
        std::string why;
        char report[4] = {'?', '?', '?', '?'};
        if (cad::LimitThisProcess({64, 10}, &confined, &why)) {
            report[0] = confined ? 'c' : 'u';
            const int cut = ::open(kept.c_str(), O_WRONLY | O_TRUNC);
            report[1] = cut >= 0 ? 'T' : 't';
            const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT, 0644);
            report[2] = fd >= 0 ? 'M' : 'm';
            report[3] = ::unlink(kept.c_str()) == 0 ? 'U' : 'u';
        }
        [[maybe_unused]] const ssize_t n = ::write(pipe[1], report, sizeof report);
        ::_exit(0);
    }
    ::close(pipe[1]);
    char report[5] = {};
    ASSERT_EQ(::read(pipe[0], report, 4), 4);
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (report[0] == 'u')
        GTEST_SKIP()
            << "this kernel has no file-system restrictions (Landlock); writes are refused by size only";
    EXPECT_STREQ(report, "ctmu");
    EXPECT_EQ(support::TempFolder::Read(kept), "the user's words");
    EXPECT_FALSE(std::filesystem::exists(made));
}

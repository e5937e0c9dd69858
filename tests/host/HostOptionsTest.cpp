// The host's command line and the job-flag block it publishes.

#include "host/HostOptions.h"

#include "host/JobFlagBlock.h"
#include "platform/Gbk.h"

#include <QCoreApplication>

#include <cstdlib>
#include <gtest/gtest.h>
#include <unistd.h>

using host::parseHostOptions;
using host::StartMode;

TEST(HostOptions, DefaultsAndEveryOption) {
    const host::ParsedOptions plain = parseHostOptions({QStringLiteral("hsdwhost")});
    ASSERT_EQ(plain.error, "");
    EXPECT_EQ(plain.options.startMode, StartMode::Embedded);
    EXPECT_EQ(plain.options.operatorCode, "0001");
    EXPECT_EQ(plain.options.dbType, std::nullopt) << "the database decides";
    EXPECT_FALSE(plain.options.jobFlag.has_value());
    EXPECT_TRUE(plain.options.databasePath.empty());

    const host::ParsedOptions all = parseHostOptions(
        {QStringLiteral("hsdwhost"), QStringLiteral("--db"), QStringLiteral("/tmp/a.sqlite"),
         QStringLiteral("--create-db"), QStringLiteral("--operator"), QStringLiteral("操作员9"),
         QStringLiteral("--job-flag"), QStringLiteral("job"), QStringLiteral("--dialog"),
         QStringLiteral("--db-type"), QStringLiteral("DB2"), QStringLiteral("--db-type-error"),
         QStringLiteral("--plugin"), QStringLiteral("/x.so"), QStringLiteral("--screenshot"),
         QStringLiteral("s.png")});
    ASSERT_EQ(all.error, "");
    EXPECT_EQ(all.options.databasePath, "/tmp/a.sqlite");
    EXPECT_TRUE(all.options.createDatabase);
    EXPECT_EQ(all.options.operatorCode, "操作员9");
    EXPECT_EQ(all.options.jobFlag, "job");
    EXPECT_EQ(all.options.startMode, StartMode::Dialog);
    EXPECT_EQ(all.options.dbType, "DB2");
    EXPECT_TRUE(all.options.dbTypeRaises);
    EXPECT_EQ(all.options.pluginPath, "/x.so");
    EXPECT_EQ(all.options.screenshotPath, "s.png");

    const auto none = parseHostOptions(
        {QStringLiteral("hsdwhost"), QStringLiteral("--mode"), QStringLiteral("none")});
    EXPECT_EQ(none.options.startMode, StartMode::None);
    const auto emptyFlag =
        parseHostOptions({QStringLiteral("hsdwhost"), QStringLiteral("--job-flag"), QString()});
    EXPECT_EQ(emptyFlag.options.jobFlag, "");
}

TEST(HostOptions, RefusesWhatItCannotPass) {
    EXPECT_NE(parseHostOptions({QStringLiteral("hsdwhost"), QStringLiteral("--bogus")}).error, "");
    EXPECT_NE(parseHostOptions({QStringLiteral("hsdwhost"), QStringLiteral("stray")}).error, "");
    const QString longCode(128, QChar(0x4E2D)); // 256 GBK bytes
    EXPECT_NE(parseHostOptions({QStringLiteral("hsdwhost"), QStringLiteral("--operator"), longCode})
                  .error,
              "");

    const std::optional<std::string> arg = host::lengthPrefixedGbk("张三");
    ASSERT_TRUE(arg);
    EXPECT_EQ(*arg, std::string("\x04\xD5\xC5\xC8\xFD", 5));
    EXPECT_EQ(host::lengthPrefixedGbk(""), std::string(1, '\0'));
    EXPECT_EQ(host::lengthPrefixedGbk(std::string(255, 'a'))->size(), 256u);
}

TEST(HostOptions, DatabaseSetUpOptionsFitTogether) {
    const auto args = [](std::initializer_list<const char*> list) {
        QStringList out{QStringLiteral("hsdwhost")};
        for (const char* a : list)
            out << QString::fromUtf8(a);
        return parseHostOptions(out);
    };
    const host::ParsedOptions init = args({"--db", "postgresql://admin@db.example/archive",
                                           "--init-db", "--demo", "--role-prefix", "acct_2026"});
    ASSERT_EQ(init.error, "");
    EXPECT_TRUE(host::isPostgresLocation(init.options.databasePath));
    EXPECT_TRUE(init.options.initDatabase);
    EXPECT_TRUE(init.options.demo);
    EXPECT_EQ(init.options.rolePrefix, "acct_2026");
    EXPECT_EQ(args({"--db", "/tmp/a.sqlite", "--init-db"}).error, "");
    EXPECT_FALSE(host::isPostgresLocation("/tmp/postgresql://x"));

    const std::vector<std::pair<host::ParsedOptions, std::string>> refused{
        {args({"--db", "postgresql://op:secret@db.example/archive"}), "不能写口令"},
        {args({"--db", "postgresql://op@db.example/archive?password=x"}), "不能写口令"},
        {args({"--db", "postgresql://op@db.example/archive?nonsense=1"}), "连接地址无效"},
        {args({"--db", "postgresql://op@db.example/archive", "--create-db"}), "--init-db"},
        {args({"--db", "/tmp/a.sqlite", "--demo"}), "--demo 只能与 --init-db"},
        {args({"--init-db"}), "需要用 --db"},
        {args({"--db", "/tmp/a.sqlite", "--init-db", "--role-prefix", "x"}), "只用于初始化"},
        {args({"--db", "postgresql://a@h/d", "--init-db", "--role-prefix", "Bad-Name"}),
         "角色前缀"},
    };
    for (const auto& [parsed, part] : refused)
        EXPECT_NE(parsed.error.find(part), std::string::npos) << parsed.error;
}

TEST(JobFlagBlock, PublishesZeroTerminatedGbkWhileHeld) {
    const std::string name = "hsdw-job-flag-test-" + std::to_string(::getpid());
    {
        platform::SharedMemory block = host::publishJobFlag("作业", name);
        auto reader = platform::SharedMemory::open(name);
        ASSERT_TRUE(reader);
        auto view = reader->map();
        ASSERT_TRUE(view);
        const std::string gbk = platform::toGbk("作业");
        ASSERT_GE(view->size(), gbk.size() + 1);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(view->data()), gbk.size()), gbk);
        EXPECT_EQ(view->data()[gbk.size()], 0);
    }
    EXPECT_FALSE(platform::SharedMemory::open(name)) << "the block goes with the host";
}

// Test runs publish and read a block of their own: the name comes from the environment,
// for the host and the plug-in alike, so a run never meets another run or a working host.
TEST(JobFlagBlock, TheEnvironmentNamesTheBlockForHostAndPlugIn) {
    const std::string inUse = hsdw_job_flag_block_name();
    EXPECT_NE(inUse, HSDW_JOB_FLAG_BLOCK) << "the test main gives each process its own";
    EXPECT_EQ(inUse, std::getenv(HSDW_JOB_FLAG_BLOCK_ENV));
    const platform::SharedMemory block = host::publishJobFlag("job");
    EXPECT_EQ(block.name(), "/" + inUse);

    const std::string saved = inUse;
    unsetenv(HSDW_JOB_FLAG_BLOCK_ENV);
    EXPECT_STREQ(hsdw_job_flag_block_name(), "MorvexMapName");
    setenv(HSDW_JOB_FLAG_BLOCK_ENV, "", 1);
    EXPECT_STREQ(hsdw_job_flag_block_name(), "MorvexMapName") << "empty counts as unset";
    setenv(HSDW_JOB_FLAG_BLOCK_ENV, saved.c_str(), 1);
}

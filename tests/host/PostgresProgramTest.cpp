// hsdwhost on PostgreSQL as an administrator and an operator run it: --init-db with the
// demo data, then the archive opened by an operator; the refusals of the command line.

#include "host/PostgresDatabase.h"
#include "tests/support/PgCluster.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ProgramRun run(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(HSDW_HOST_PATH), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString q(const std::string& text) {
    return QString::fromStdString(text);
}

} // namespace

TEST(PostgresProgram, AnAdministratorSetsUpTheArchiveAndAnOperatorOpensIt) {
    testsupport::PgTestDatabase db{testsupport::PgTestDatabase::Setup::Nothing};
    const QStringList init{"--db",   q(db.adminUri()), "--init-db",
                           "--demo", "--role-prefix",  q(db.rolePrefix())};
    const ProgramRun first = run(init);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("结构版本 1"))) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(q(db.rolePrefix() + "_operator（操作员")));
    EXPECT_TRUE(first.out.contains(QStringLiteral("已写入演示数据")));
    const ProgramRun again = run(init);
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QStringLiteral("已有数据，未写入演示数据")));

    db.addOperators();
    QTemporaryDir dir;
    const QString shot = dir.path() + QStringLiteral("/archive.png");
    const ProgramRun opened = run({"--db", q(db.operatorUri()), "--screenshot", shot});
    ASSERT_EQ(opened.exitCode, 0) << opened.err.toStdString();
    EXPECT_FALSE(opened.err.contains(QStringLiteral("消息框"))) << opened.err.toStdString();
    EXPECT_FALSE(opened.err.contains(QStringLiteral("警告")));
    EXPECT_FALSE(QImage(shot).isNull());

    // The administrator is told that everyday work belongs to operators.
    const ProgramRun asAdmin = run({"--db", q(db.adminUri()), "--screenshot", shot});
    ASSERT_EQ(asAdmin.exitCode, 0) << asAdmin.err.toStdString();
    EXPECT_TRUE(asAdmin.err.contains(QStringLiteral("警告：以超级用户")))
        << asAdmin.err.toStdString();
}

TEST(PostgresProgram, AServerThatCannotBeReachedEndsTheStartWithAMessage) {
    const ProgramRun r =
        run({"--db", "postgresql://nobody@/archive?host=/nonexistent-socket-folder"});
    EXPECT_EQ(r.exitCode, 3);
    EXPECT_TRUE(r.err.contains(QStringLiteral("无法连接数据库服务器"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("/nonexistent-socket-folder")));

    const ProgramRun withPassword = run({"--db", "postgresql://op:secret@db.example/archive"});
    EXPECT_EQ(withPassword.exitCode, 2);
    EXPECT_TRUE(withPassword.err.contains(QStringLiteral("不能写口令")));
    EXPECT_FALSE(withPassword.err.contains(QStringLiteral("secret")));
}

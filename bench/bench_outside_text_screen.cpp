// What long outside texts cost the window: the time until they show and the
// longest stall of the UI thread, for
//   - the help manual at its bounds (characters, lines, sections), in the
//   shapes that were once
//     slow: thousands of headings, sections of 40 KB, and a manual far over its
//     bounds,
//   - release notes at their bounds (many headings, many table rows),
//   - an assistant answer streamed in 100,000 pieces into the assistant's
//   screen (one long line,
//     and paragraphs with a table), until its last piece is shown.
//
// Runs offscreen: QT_QPA_PLATFORM=offscreen ./bench_outside_text_screen

#include "assistant/chat_completions_client.h"
#include "dual_mode_workspace.h"
#include "fake_chat_server.h"
#include "fixtures/bench_stall_meter.h"
#include "screens/data_assistant/data_assistant_screen.h"
#include "screens/help/help_screen.h"
#include "test_support.h"
#include "widgets/lists/load_state_view.h"
#include "widgets/markdown_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cstdio>

#include <sys/resource.h>

namespace {

// The cases asked for on the command line: those whose name starts with it.
QString onlyCases;
bool caseWanted(const QString &name) { return name.startsWith(onlyCases); }

double peakMemoryMb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024.0;
}

void report(const QString &what, qint64 ms, qint64 stallMs,
            const QString &note = {}) {
  std::printf(
      "%-52s %8lld ms   longest stall %6lld ms   peak RSS %7.0f MB   %s\n",
      qPrintable(what), (long long)ms, (long long)stallMs, peakMemoryMb(),
      qPrintable(note));
  std::fflush(stdout);
}

// Lets the event loop run for `ms`, so that what is pending (a repaint, a
// scroll) happens.
void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

QString manualOfHeadings(int count) {
  QString text;
  for (int i = 0; i < count; ++i)
    text += QStringLiteral("## 第%1节\n").arg(i);
  return text;
}

QString manualOfSections(int count, int sectionBytes) {
  QString text;
  const QString line = QStringLiteral("说明文字，用于检查排版所需的时间。\n\n");
  for (int i = 0; i < count; ++i) {
    text += QStringLiteral("# 第%1章\n\n").arg(i);
    while (text.toUtf8().size() < (i + 1) * sectionBytes)
      text += line.repeated(50);
  }
  return text;
}

QString tableOfRows(int rows) {
  QString text = QStringLiteral("| 产品 | 数量 | 单价 |\n|---|---|---|\n");
  for (int i = 0; i < rows; ++i)
    text += QStringLiteral("| 尿素%1 | %1 | 2.5 |\n").arg(i);
  return text;
}

void helpPage(DualModeWorkspace &ws, const QString &what,
              const QString &manual) {
  if (!caseWanted(what))
    return;
  ws.server().state().helpTexts[QStringLiteral("/api/help")] = manual.toUtf8();
  StallMeter stall;
  QElapsedTimer t;
  t.start();
  HelpScreen screen;
  screen.resize(1280, 800);
  screen.show();
  while (!screen.manualView())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  // Shown: the content is in place and has been laid out and painted once.
  QCoreApplication::processEvents();
  const qint64 shown = t.elapsed();
  const qint64 stallUntilShown = stall.longestMs();
  // What is laid out after it shows (the rest of the page, in the background) and a jump to the
  // last section.
  settle(500);
  const qint64 stallAfter = stall.longestMs();
  QElapsedTimer jump;
  jump.start();
  if (!screen.tocItems().isEmpty())
    screen.sectionTop(int(screen.tocItems().size()) - 1);
  const qint64 jumpMs = jump.elapsed();
  report(what, shown, stallUntilShown,
         QStringLiteral("%1 KB, %2 sections shown, %3 widgets; longest stall within "
                        "500 ms after %4 ms (its own processor time %6 ms), last section found in %5 ms")
             .arg(manual.toUtf8().size() / 1024)
             .arg(screen.tocItems().size())
             .arg(screen.findChildren<QWidget *>().size())
             .arg(stallAfter)
             .arg(jumpMs)
             .arg(stall.longestCpuMs(), 0, 'f', 0));
}

// As the update dialog shows them: read off the window's thread, then shown in a view of the
// dialog's size.
void releaseNotes(const QString &what, const QString &notes) {
  if (!caseWanted(what))
    return;
  StallMeter stall;
  QElapsedTimer t;
  t.start();
  MarkdownLook look;
  look.body = 12;
  look.margin = 10;
  MarkdownRead read = await(readMarkdownInBackground({notes}, look));
  QWidget dialog;
  auto *layout = new QVBoxLayout(&dialog);
  auto *view = new MarkdownView(std::move(read), look, false, &dialog);
  view->setMaximumHeight(300);
  layout->addWidget(view);
  dialog.resize(560, 400);
  dialog.show();
  QCoreApplication::processEvents();
  const qint64 shown = t.elapsed();
  settle(300); // what is laid out after it shows
  report(what, shown, stall.longestMs(),
         QStringLiteral("%1 KB, %2 blocks; the longest stall's own processor time %3 ms")
             .arg(notes.toUtf8().size() / 1024)
             .arg(view->document()->blockCount())
             .arg(stall.longestCpuMs(), 0, 'f', 0));
}

void assistantStream(const QString &what,
                     const std::function<QString(int)> &piece) {
  if (!caseWanted(what))
    return;
  constexpr int pieces = 100000;
  FakeChatServer chat;
  ChatCompletionsAddress::setBaseUrl(chat.baseUrl());
  QList<QByteArray> events;
  qsizetype characters = 0;
  for (int i = 0; i < pieces; ++i) {
    const QString text = piece(i);
    characters += text.size();
    events << ChatScript::content(text);
  }
  events << ChatScript::done();
  ChatScript script = ChatScript::events(events);
  script.pieceDelayMs = 0;
  chat.enqueue(script);

  DataAssistantScreen screen;
  screen.resize(1280, 800);
  screen.show();
  while (screen.store().isLoadingHistory() ||
         screen.snapshot().isPreloading())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  ChatHistoryStore &store = screen.store();
  store.messageModel().append(Json::object(
      {{"role", "assistant"}, {"content", ""}, {"reasoning_content", ""}}));
  settle(200);

  ChatCompletionsClient client;
  ChatRequest request;
  request.apiKey = QStringLiteral("sk-bench");
  request.model = QStringLiteral("deepseek-chat");
  request.messages = Json::array();
  request.tools = Json::array();
  StallMeter stall;
  QElapsedTimer t;
  t.start();
  await(client.makeStreamRequest(
      request,
      [&store](const QString &text) {
        store.appendToAssistantMessage(text, QString());
      },
      nullptr));
  const qint64 streamed = t.elapsed();
  settle(1000); // the last repaint and the scroll to the end
  report(what, streamed, stall.longestMs(),
         QStringLiteral("%1 characters streamed, %2 widgets")
             .arg(characters)
             .arg(screen.findChildren<QWidget *>().size()));
}

} // namespace

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  DualModeWorkspace ws(StorageMode::Server);
  // An argument runs only the cases whose name starts with it ("help",
  // "release", "assistant", "help: a table").
  const QString only = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
  onlyCases = only;
  const auto wanted = [&only](const QString &name) {
    return only.isEmpty() || name.startsWith(only) || only.startsWith(name);
  };

  if (wanted(QStringLiteral("help"))) {
    helpPage(ws, QStringLiteral("help: 2,000 headings in 50 KB"),
             manualOfHeadings(2000));
    helpPage(ws, QStringLiteral("help: 20,000 headings in 538 KB"),
             manualOfHeadings(20000));
    helpPage(ws, QStringLiteral("help: 200 sections of 40 KB"),
             manualOfSections(200, 40 * 1024));
    helpPage(
        ws, QStringLiteral("help: at the section bound, 50,000 characters"),
        manualOfSections(HelpToc::maxSections, int(MarkdownView::maxShownChars *
                                                   3 / HelpToc::maxSections)));
    // Both bounds at once: the most sections, together just under the most characters.
    QString fifty;
    for (int i = 0; i < HelpToc::maxSections; ++i) {
      fifty += QStringLiteral("## 第%1节\n\n").arg(i);
      for (int p = 0; p < 8; ++p)
        fifty += QStringLiteral("说明文字，用于检查排版所需的时间。").repeated(6) +
                 QStringLiteral("\n\n");
    }
    helpPage(ws, QStringLiteral("help: 50 sections in 50,000 characters"), fifty);
    helpPage(ws, QStringLiteral("help: a table of 2,000 rows"),
             tableOfRows(2000));
  }
  if (wanted(QStringLiteral("release"))) {
    releaseNotes(QStringLiteral("release notes: 20,000 headings"),
                 manualOfHeadings(20000));
    releaseNotes(QStringLiteral("release notes: a table of 20,000 rows"),
                 tableOfRows(20000));
    releaseNotes(
        QStringLiteral("release notes: 50,000 characters of paragraphs"),
        manualOfSections(1, 200 * 1024));
  }
  if (wanted(QStringLiteral("assistant"))) {
    assistantStream(QStringLiteral("assistant: 100,000 pieces, one long line"),
                    [](int i) { return QStringLiteral("字%1 ").arg(i % 10); });
    assistantStream(
        QStringLiteral("assistant: 100,000 pieces, paragraphs and a table"),
        [](int i) {
          if (i % 40 == 39)
            return QStringLiteral("\n\n");
          if (i >= 50000 && i < 52000)
            return i % 4 == 0 ? QStringLiteral("\n| 名称%1 | 数量 |").arg(i)
                              : QStringLiteral(" %1 ").arg(i % 10);
          if (i == 52000)
            return QStringLiteral("\n\n");
          return QStringLiteral("答%1 ").arg(i % 10);
        });
  }
  ApiService::waitForRequestsForTests();
  return 0;
}

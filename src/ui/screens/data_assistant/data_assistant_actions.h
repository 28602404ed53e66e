#pragma once

// The data assistant screen's clear and refresh actions, with what the user sees of them.

#include <QCoroTask>

class QWidget;
class AssistantDataSnapshot;
class ChatHistoryStore;

// Asks with "确认清空"; on "确认" clears the stored conversation and shows "对话记录已清空", or
// "清空失败: " + the failure. Any other answer changes nothing. While the conversation could not
// be read it asks nothing, clears nothing and says so.
QCoro::Task<> clearChatHistory(QWidget *host, ChatHistoryStore &store);

// Loads the snapshot again (or waits for the load under way) and shows "数据已刷新", or the
// error snack bar "获取数据失败: " + the message when the load failed.
QCoro::Task<> refreshSystemData(QWidget *host, AssistantDataSnapshot &snapshot);

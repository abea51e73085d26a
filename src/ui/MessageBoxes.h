#pragma once
#include <QString>
#include <functional>

// The program's two kinds of modal box. Tests replace the boxes with a
// recorder so that nothing blocks; the program shows real boxes.
enum class MessageKind { Message, Error };
using MessageSink = std::function<void(MessageKind, const QString&)>;

// An empty sink restores the real boxes.
void SetMessageSink(MessageSink sink);

// A plain modal message, for the save command's failures.
void ShowMessage(const QString& text);
// The standard error box: conversion errors, unreadable or unwritable files,
// and any error that escapes an event handler.
void ShowErrorBox(const QString& text);

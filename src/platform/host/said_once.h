// Lines a run says once: a line about something that would otherwise be met again and again (a
// driver routine at every tick, a file at every look, a section at every box) is said the first
// time and then no more. What the run has said is one record, keyed by the line and by what it is
// about (a path, a section, a file), so that it can be taken and put back as a whole: each unit
// test starts from a run that has said nothing yet.
#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

// True the first time this run meets the line named by key (and about, for a line said once for
// each thing it is about): the caller says the line then. False at every later meeting.
//   if (say_once("adlib driver: runaway score")) std::fprintf(stderr, ...);
bool say_once(std::string_view key, std::string_view about = {});
// The line is said again at its next meeting (for a record that starts over with its owner).
void say_once_again(std::string_view key, std::string_view about = {});

// What the run has said so far, and that record put back as it was taken (the tests).
using said_once_record = std::set<std::string, std::less<>>;
said_once_record said_once_take();
void said_once_put_back(const said_once_record &record);

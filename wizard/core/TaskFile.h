// The task file that carries one scheduled job: length-prefixed "KEY = value"
// records, plain or encrypted. Writers replace the file whole (a private name
// beside it, renamed over it) with mode 0600; readers take a file only when it
// and its folder belong to this user and nobody else can write them.
#pragma once

#include <string>

#include "TaskFileCipherStream.h"
#include "TaskInfoRecord.h"

inline constexpr char kTaskFileTag[] = "_BRONTAL_SECURE_TASK_FILE_INFO_";
inline constexpr char kTaskFileSuffix[] = ".task_info.txt";

// Whether a writer may replace a file of that name.
enum class TaskFileWrite { Replace, Exclusive };
inline constexpr int kTaskFileExists = -1;

// 1 written, 0 when a record cannot be written whole (16,384 bytes or more, or an
// item path with a double quote) or the file cannot be made, kTaskFileExists when
// `how` is Exclusive and the name is taken.
int WriteTaskFile(const TaskInfoRecord* record, TaskFileWrite how = TaskFileWrite::Replace);
int WriteEncryptedTaskFile(const TaskInfoRecord* record,
                           TaskFileGuidSource guidSource = MakeRandomTaskFileGuid,
                           TaskFileWrite how = TaskFileWrite::Replace);

// 1 when the file was read and verified, 0 otherwise; the record changes only on success.
int ReadTaskFile(const std::string& path, TaskInfoRecord* record);
int ReadEncryptedTaskFile(const std::string& path, TaskInfoRecord* record);
// Whether the file begins as a task file does (the encrypted header's check
// value, or the plain form's tag as its first record), whatever follows.
bool BeginsAsTaskFile(const std::string& path);

// True for a regular file of this user that group and others cannot write, in a
// folder of this user that group and others cannot write.
bool IsTaskFileTrusted(const std::string& path);
// Why the file is not trusted, naming it and the rights it has; empty when it is.
std::string TaskFileTrustProblem(const std::string& path);

#pragma once

#include <thread>

// A new thread waits on the core of the thread that started it: the kernel
// puts it there while that core looks idle to it, as a freshly started program
// does, and moves it only a tick or more later. A helper meant to run beside
// its starter is sent to the other cores at once. Only where the system lets
// a thread choose its cores (Linux); elsewhere nothing changes.
void KeepOffThisCore(std::thread& thread);

// A thread that opens and closes thousands of files beside others gives itself
// a file table of its own: threads that share one take its lock for every open
// and close. The files open at the call stay open in the thread's copy until
// the thread ends, so only a thread that hands no file on to others calls it,
// first thing. Only on Linux; elsewhere nothing changes.
void UseOwnFileTable();

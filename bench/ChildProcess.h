// Peers run in forked children: the only way to stop cddlib, and the only
// safe way to stop multi-threaded Normaliz (raising its interrupt flag can
// leave its OpenMP threads waiting on each other for good). A fresh child
// also starts Normaliz's thread pool from scratch, so the parent must never
// enter an OpenMP parallel region itself: libgomp does not survive a fork
// after that.
#pragma once

#include <functional>
#include <string>

#include "PeerRunners.h"

// Runs work() in a child process and returns the result it sends back; a
// child still running after timeLimitSeconds is killed, and the result then
// only says timedOut.
PeerResult RunInChild(const std::function<PeerResult()>& work, double timeLimitSeconds);

double WallSeconds();
double ProcessCpuSeconds();

// Starting programs and documents the Linux way: argument vectors, never a shell.
#pragma once

/* The I/O floor of the batch run: walks a folder tree with nftw, and for every file whose name
 * ends in ".pdf" (any letter case) opens it, reads its first and last 1,024 bytes and closes it.
 * Prints the number of files and the bytes read, so the work cannot be optimised away.
 * Usage: batch_floor FOLDER */
#define _XOPEN_SOURCE 700
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static long files;
static long long bytes;

static int visit(const char *path, const struct stat *st, int type, struct FTW *ftw) {
  (void)ftw;
  if (type != FTW_F) return 0;
  size_t n = strlen(path);
  if (n < 4 || strcasecmp(path + n - 4, ".pdf") != 0) return 0;
  int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char buf[1024];
  ssize_t got = pread(fd, buf, sizeof buf, 0);
  if (got > 0) bytes += got;
  off_t tail = st->st_size > (off_t)sizeof buf ? st->st_size - (off_t)sizeof buf : 0;
  got = pread(fd, buf, sizeof buf, tail);
  if (got > 0) bytes += got;
  close(fd);
  ++files;
  return 0;
}

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: batch_floor FOLDER\n");
    return 2;
  }
  if (nftw(argv[1], visit, 32, FTW_PHYS) != 0) {
    perror("nftw");
    return 1;
  }
  printf("%ld files, %lld bytes\n", files, bytes);
  return 0;
}

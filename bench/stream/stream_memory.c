/* Streams a large text through the C API in 64 KB buffers and reports the
 * peak resident memory, to show that it does not grow with the content.
 *
 *   stream_memory pack SIZE good|fast TEXT OUT   packs SIZE bytes of TEXT repeated into OUT
 *   stream_memory unpack IN                      unpacks IN into nothing, checking the size
 */
#include <zarvopak/zarvopak.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>

/* 65536 bytes, the size of every input and output buffer, so resident memory stays fixed whatever
   SIZE is. */
enum { Chunk = 1 << 16 };

static long peak_kb(void)
{
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

static int fail(const char* what, size_t r)
{
    fprintf(stderr, "stream_memory: %s: %s\n", what, zarvopak_error_name(r));
    return 1;
}

static int pack(unsigned long long size, int mode, const char* text_name, const char* out_name)
{
    FILE* t = fopen(text_name, "rb");
    FILE* o = fopen(out_name, "wb");
    if (!t || !o)
        return 1;
    /* Static arrays keep the 1 MB text and the output chunk off the stack; at most 1 MB of TEXT is
       read, once. */
    static unsigned char text[1 << 20], out[Chunk];
    const size_t text_size = fread(text, 1, sizeof text, t);
    zarvopak_pack_stream* s = zarvopak_pack_stream_create();
    /* The total SIZE is given before any data, since the pieces arrive later. */
    size_t r = zarvopak_pack_stream_init(s, size, mode, 1);
    if (zarvopak_is_error(r))
        return fail("init", r);
    unsigned long long fed = 0, written = 0;
    for (;;) {
        /* TEXT is fed round and round; with text_size 100000 and fed 131072, start is 31072 and n
           is min(68928, 65536) = 65536, then clipped to what is left of SIZE. */
        const size_t start = (size_t)(fed % text_size);
        size_t n = text_size - start < Chunk ? text_size - start : Chunk;
        if (n > size - fed)
            n = (size_t)(size - fed);
        zarvopak_in_buffer in = {text + start, n, 0};
        /* True only for the last piece, which tells the stream to finish. */
        const int end = fed + n == size;
        /* The output buffer is emptied to the file each round; the loop repeats while input is
           left, and on the last piece while run still returns nonzero, meaning more packed bytes
           are to come. */
        do {
            zarvopak_out_buffer ob = {out, Chunk, 0};
            r = zarvopak_pack_stream_run(s, &ob, &in, end);
            if (zarvopak_is_error(r))
                return fail("pack", r);
            fwrite(out, 1, ob.pos, o);
            written += ob.pos;
        } while (in.pos < in.size || (end && r != 0));
        fed += n;
        if (end)
            break;
    }
    zarvopak_pack_stream_free(s);
    fclose(o);
    printf("packed %llu bytes into %llu, peak resident %ld KB\n", size, written, peak_kb());
    return 0;
}

static int unpack(const char* in_name)
{
    FILE* f = fopen(in_name, "rb");
    if (!f)
        return 1;
    static unsigned char in_bytes[Chunk], out[Chunk];
    zarvopak_unpack_stream* s = zarvopak_unpack_stream_create();
    unsigned long long total = 0;
    long long expected = -1;
    size_t r = 0, got;
    while ((got = fread(in_bytes, 1, Chunk, f)) > 0) {
        /* The size in the header is taken from the first chunk read. */
        if (expected < 0)
            expected = zarvopak_content_size(in_bytes, got);
        zarvopak_in_buffer in = {in_bytes, got, 0};
        do {
            zarvopak_out_buffer ob = {out, Chunk, 0};
            r = zarvopak_unpack_stream_run(s, &ob, &in);
            if (zarvopak_is_error(r))
                return fail("unpack", r);
            total += ob.pos;
            /* An output buffer left partly full with the input used up means the decoder needs
               more input; a full one may leave bytes pending, so run is called again. */
            if (ob.pos < ob.size && in.pos == in.size)
                break;
        } while (1);
    }
    /* A nonzero result once the file is exhausted means the stream expected more bytes, and
       truncation says what is missing. */
    if (r != 0)
        return fail("unpack", zarvopak_unpack_stream_truncation(s));
    zarvopak_unpack_stream_free(s);
    printf("unpacked %llu bytes (header: %lld), peak resident %ld KB\n", total, expected, peak_kb());
    /* Exits 0 only if the bytes produced equal the header's size. */
    return total == (unsigned long long)expected ? 0 : 1;
}

int main(int argc, char** argv)
{
    /* Any mode other than "fast" packs in good mode. */
    if (argc == 6 && strcmp(argv[1], "pack") == 0)
        return pack(strtoull(argv[2], NULL, 10), strcmp(argv[3], "fast") == 0 ? ZARVOPAK_FAST : ZARVOPAK_GOOD, argv[4],
                    argv[5]);
    if (argc == 3 && strcmp(argv[1], "unpack") == 0)
        return unpack(argv[2]);
    fprintf(stderr, "usage: stream_memory pack SIZE good|fast TEXT OUT | stream_memory unpack IN\n");
    return 2;
}

#!/usr/bin/env python3
"""Copies a log, leaving out every line of a range of days.

usage: drop_days.py TYPE FIRST DAYS IN OUT
  TYPE   DB FD RA TS FM TI EZ BK
  FIRST  the first day left out, YYYY-MM-DD
  DAYS   how many days in a row are left out

A line belongs to the date of the last dated line above it, as the trimmer
reads the logs; for the header forms (FD family, EZ) that is the header's
day, so a whole day goes, header and all. Used to build a log whose save
date is followed by days without lines, so that the search recalculates.
"""
import datetime
import re
import sys

MONTHS = ["Jan", "Feb", "Mar", "Apr", "May", "Jun",
          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]


def full_year(y):
    if y >= 1000:
        return y
    if y >= 100 or y >= 80:
        return 1900 + y
    return 2000 + y


def main():
    typ, first, days, src, dst = sys.argv[1:6]
    typ = typ.upper()
    start = datetime.date.fromisoformat(first)
    stop = start + datetime.timedelta(days=int(days))
    db = re.compile(rb"^(\d\d)/(\d\d)/(\d+) ")
    fd = re.compile(rb"^---------- +\S+ +(\d+) ([A-Za-z]{3}) (\d+)")
    ez = re.compile(rb"^---------- +(\d+)-([A-Za-z]{3})-(\d+)")
    bk = re.compile(rb"^.. *(\d+) ([A-Za-z]{3}) ")
    current = None
    year = start.year
    with open(src, "rb") as f, open(dst, "wb") as out:
        for line in f:
            date = None
            if typ == "DB":
                m = db.match(line)
                if m:
                    date = (int(m[2]), int(m[1]), full_year(int(m[3])))
            elif typ == "EZ":
                m = ez.match(line)
                if m:
                    date = (int(m[1]), MONTHS.index(m[2].decode()) + 1, full_year(int(m[3])))
            elif typ in ("TI", "BK"):
                m = bk.match(line)
                if m:
                    mon = MONTHS.index(m[2].decode()) + 1
                    # No year in the line: the year rolls over where the month falls back.
                    if current is not None and mon < current.month:
                        year += 1
                    date = (int(m[1]), mon, year)
            else:
                m = fd.match(line)
                if m:
                    date = (int(m[1]), MONTHS.index(m[2].decode()) + 1, full_year(int(m[3])))
            if date is not None:
                current = datetime.date(date[2], date[1], date[0])
            if current is not None and start <= current < stop:
                continue
            out.write(line)


if __name__ == "__main__":
    main()

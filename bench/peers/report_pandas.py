#!/usr/bin/env python3
"""grades report's figures from the CSV that `grades export` writes, with pandas.

    report_pandas.py FILE.csv

Prints one CSV row per semester, in time order (year, then WINTER SPRING SUMMER FALL):
semester, classes, credits, quality points, GPA, and the cumulative credits, quality points
and GPA; then a TOTAL row with the first five. The sums are doubles, not the program's
truncating 40-bit arithmetic, so they agree with it to about a millionth, not bit for bit.
A class counts when its grade is on the G screen's scale (exact text, case and all); its
credits are the one digit of the credits field, anything else 0.
"""
import sys

import pandas as pd

POINTS = {"A": 4.0, "A-": 3.8, "B+": 3.3, "B": 3.0, "B-": 2.7, "C+": 2.3, "C": 2.0,
          "C-": 1.7, "D+": 1.3, "D": 1.0, "F": 0.0}
DIGITS = {str(d): d for d in range(10)}
TERMS = {"WINTER": 0, "SPRING": 1, "SUMMER": 2, "FALL": 3}


def main(path):
    df = pd.read_csv(path, dtype=str, keep_default_na=False,
                     usecols=["semester", "credits", "grade"])
    points = df["grade"].map(POINTS)
    counted = points.notna()
    credits = df["credits"].map(DIGITS).fillna(0).astype("int64").where(counted, 0)
    rows = pd.DataFrame({"semester": df["semester"], "classes": 1, "credits": credits,
                         "quality": credits * points.fillna(0.0)})
    sem = rows.groupby("semester", sort=False).sum()
    words = sem.index.to_series().str.split(" ", n=1, expand=True)
    sem["year"] = pd.to_numeric(words[1])
    sem["term"] = words[0].map(TERMS)
    sem = sem.sort_values(["year", "term"], kind="stable")
    sem["gpa"] = sem["quality"] / sem["credits"]
    sem["cum_credits"] = sem["credits"].cumsum()
    sem["cum_quality"] = sem["quality"].cumsum()
    sem["cum_gpa"] = sem["cum_quality"] / sem["cum_credits"]
    out = sem[["classes", "credits", "quality", "gpa", "cum_credits", "cum_quality", "cum_gpa"]]
    out.to_csv(sys.stdout, header=False, float_format="%.15g")
    total_credits = int(sem["credits"].sum())
    total_quality = float(sem["quality"].sum())
    gpa = total_quality / total_credits if total_credits else float("nan")
    print(f"TOTAL,{int(sem['classes'].sum())},{total_credits},{total_quality:.15g},{gpa:.15g}")


if __name__ == "__main__":
    main(sys.argv[1])

"""Imports zentrivox and prints what it is."""
import zentrivox

print(zentrivox.__doc__)

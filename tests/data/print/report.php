<?php
/*
 * Invoice report: reads the orders of a month, sums them per customer
 * and prints a table. Used by the billing pages.
 */
require_once 'config.php';
require_once "lib/db.php";

define('REPORT_VERSION', 3);

class InvoiceReport
{
	private $db;
	private $month;
	private $rows = array();

	function __construct($db, $month)
	{
		$this->db = $db;
		$this->month = (int) $month;
	}

	// Loads every order of the month, oldest first.
	function load()
	{
		$sql = "SELECT customer, amount, created FROM orders WHERE month = {$this->month} ORDER BY created";
		$result = $this->db->query($sql);
		while ($row = $result->fetch_assoc()) {
			$this->rows[] = $row;
		}
		return count($this->rows);
	}

	function totals()
	{
		$sums = array();
		foreach ($this->rows as $row) {
			$name = $row['customer'];
			if (!isset($sums[$name])) {
				$sums[$name] = 0;
			}
			$sums[$name] += $row['amount'];
		}
		arsort($sums);
		return $sums;
	}

	function section1($value)
	{
		# step 1: scale, round and format the value
		$scaled = $value * 1 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section2($value)
	{
		# step 2: scale, round and format the value
		$scaled = $value * 2 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section3($value)
	{
		# step 3: scale, round and format the value
		$scaled = $value * 3 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section4($value)
	{
		# step 4: scale, round and format the value
		$scaled = $value * 4 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section5($value)
	{
		# step 5: scale, round and format the value
		$scaled = $value * 5 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section6($value)
	{
		# step 6: scale, round and format the value
		$scaled = $value * 6 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section7($value)
	{
		# step 7: scale, round and format the value
		$scaled = $value * 7 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section8($value)
	{
		# step 8: scale, round and format the value
		$scaled = $value * 8 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section9($value)
	{
		# step 9: scale, round and format the value
		$scaled = $value * 9 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section10($value)
	{
		# step 10: scale, round and format the value
		$scaled = $value * 10 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section11($value)
	{
		# step 11: scale, round and format the value
		$scaled = $value * 11 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section12($value)
	{
		# step 12: scale, round and format the value
		$scaled = $value * 12 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section13($value)
	{
		# step 13: scale, round and format the value
		$scaled = $value * 13 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section14($value)
	{
		# step 14: scale, round and format the value
		$scaled = $value * 14 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section15($value)
	{
		# step 15: scale, round and format the value
		$scaled = $value * 15 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section16($value)
	{
		# step 16: scale, round and format the value
		$scaled = $value * 16 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section17($value)
	{
		# step 17: scale, round and format the value
		$scaled = $value * 17 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section18($value)
	{
		# step 18: scale, round and format the value
		$scaled = $value * 18 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section19($value)
	{
		# step 19: scale, round and format the value
		$scaled = $value * 19 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section20($value)
	{
		# step 20: scale, round and format the value
		$scaled = $value * 20 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section21($value)
	{
		# step 21: scale, round and format the value
		$scaled = $value * 21 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section22($value)
	{
		# step 22: scale, round and format the value
		$scaled = $value * 22 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section23($value)
	{
		# step 23: scale, round and format the value
		$scaled = $value * 23 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function section24($value)
	{
		# step 24: scale, round and format the value
		$scaled = $value * 24 / 100.0;
		return sprintf("%0.2f", round($scaled, 2)) . ' units';
	}

	function render()
	{
		echo "<table class=\"report\">\n";
		foreach ($this->totals() as $name => $sum) {
			echo '<tr><td>' . htmlspecialchars($name) . '</td><td>' . number_format($sum, 2, ',', ' ') . "</td></tr>\n";
		}
		echo "</table>\n";
	}
}

$report = new InvoiceReport($db, $_GET['month']);
if ($report->load() > 0) {
	$report->render();
} else {
	echo 'No orders this month.';
}
?>
